// A drawing belongs to the patch it was made in. After a stroke in the wavetable editor (or on
// an LFO's drawing surface) a live instance loads another preset, its wave loads in the
// background as in a running host, and the waves must then hold that preset's own tables,
// exactly as a fresh instance that loaded the preset; the state saved afterwards reloads to
// the same waves. Adding a frame is an edit too, so its state keeps the frame it plays.
#include <gtest/gtest.h>
#include "gui/synth/WavetableEditor.h"
#include "core/MultiFloatArrayParameter.h"
#include "core/PluginState.h"
#include "core/VardexAudioProcessor.h"
#include "engine/wavetable/MultiBandlimitedWavetable.h"
#include "support/GuiTestHelpers.h"
#include "support/TestEnvironment.h"
#include <vector>

namespace
{
/** Pumps the message loop until no wave of the instance loads in the background. */
bool waitForWaves (VardexAudioProcessor& processor, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (;;)
    {
        bool loading = false;
        for (auto* id : { "o1Tab", "o2Tab" })
            if (auto* table = dynamic_cast<calvet::MultiBandlimitedWavetable*> (processor.getPluginState().getWavetable (id)))
                loading = loading || table->isLoading();
        if (! loading)
            return true;
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
}

/** What a wave plays: every frame's lowest band-limited table (a single-cycle wave: its samples). */
std::vector<std::vector<float>> heard (VardexAudioProcessor& processor, const juce::String& waveId)
{
    std::vector<std::vector<float>> frames;
    auto* wave = processor.getPluginState().getWavetable (waveId);
    if (wave == nullptr)
        return frames;
    if (! wave->isMultiFrame())
    {
        frames.emplace_back (wave->getData(), wave->getData() + wave->getLength());
        return frames;
    }
    for (int i = 0; i < wave->getNumFrames(); ++i)
        if (auto* frame = wave->getFrame (i))
            frames.emplace_back (frame->getData(), frame->getData() + 4096);
    return frames;
}

/** A stroke of the "level" tool along the middle line of a drawing surface. */
void drawFlatLine (WaveformDraw& canvas)
{
    canvas.shapeSelected (WaveformDrawShapeSelector::level);
    canvas.gridColumns = 8;
    canvas.gridRows = 8;
    canvas.mouseDown (vardextest::mouseAt (canvas, 10.0f, 256.0f));
    for (int column = 1; column < 8; ++column)
        canvas.mouseDrag (vardextest::mouseAt (canvas, 64.0f + 128.0f * (float) column, 256.0f,
                                               juce::ModifierKeys::leftButtonModifier, true));
    canvas.mouseUp (vardextest::mouseAt (canvas, 1000.0f, 256.0f, {}));
}

juce::File factoryPreset (const juce::File& content, const juce::String& name)
{
    return content.getChildFile ("Expansions/Factory/Presets/" + name + ".vardexPreset");
}

/** The waves of an instance that loaded the state fresh. */
std::vector<std::vector<float>> heardAfterFreshLoad (const juce::XmlElement& state, const juce::String& waveId)
{
    VardexAudioProcessor fresh;
    fresh.getPluginState().loadFromXml (state);
    EXPECT_TRUE (waitForWaves (fresh));
    return heard (fresh, waveId);
}
} // namespace

TEST (EditedWaveStateLoad, ADrawingDoesNotFollowIntoTheNextPresetAndTheSavedStateIsWhatIsHeard)
{
    const auto content = vardextest::installFactoryContent();
    // Both presets name the table a fresh instance starts with ("Basic Analog"), and LFO 1's
    // default shape, so only a real reload puts back what the drawing replaced.
    struct Case { const char* wave; const char* arrays; const char* preset; };
    const Case cases[] = {
        { "o1Tab", "o1Ew", "ARP/Pulse Arp" },
        { "o2Tab", "o2Ew", "BASS/Grind Bass" },
        { "l1Wa", "l1Edit", "ARP/Pulse Arp" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.wave);
        const auto presetFile = factoryPreset (content, c.preset);
        const auto presetXml = juce::parseXML (presetFile.loadFileAsString());
        ASSERT_NE (presetXml, nullptr);

        VardexAudioProcessor processor;
        auto& state = processor.getPluginState();
        auto* wave = state.getWavetable (c.wave);
        ASSERT_NE (wave, nullptr);

        std::unique_ptr<WavetableEditor> editor;
        std::unique_ptr<WaveformDraw> surface;
        if (wave->isMultiFrame())
        {
            auto* arrays = state.getMultiFloatArrayParameter (c.arrays);
            arrays->setFromWavetable (*wave); // as the main screen does for a table never edited
            editor = std::make_unique<WavetableEditor> (*arrays, *wave, "OSC", 0.0f);
            editor->setBounds (0, 0, 2000, 1200);
            editor->setPluginState (&state);
            drawFlatLine (editor->canvas);
        }
        else
        {
            surface = std::make_unique<WaveformDraw> (state.getFloatArrayParameter (c.arrays), wave, "LFO 1");
            surface->setBounds (0, 0, 1024, 512);
            surface->pluginState = &state;
            drawFlatLine (*surface);
        }
        ASSERT_NE (state.getStringParameter (WaveformDraw::editFlagFor (c.wave)), "0");
        ASSERT_FALSE (wave->isEdited()) << "the editors leave the load-block flag clear";
        const auto drawn = heard (processor, c.wave);

        const auto expected = heardAfterFreshLoad (*presetXml, c.wave);
        ASSERT_FALSE (expected.empty());
        ASSERT_NE (drawn, expected) << "the drawing changed what the wave plays";

        editor.reset(); // the main screen drops its editor when a load starts
        ASSERT_TRUE (state.loadPresetFile (presetFile));
        ASSERT_TRUE (waitForWaves (processor));
        EXPECT_EQ (state.getStringParameter (WaveformDraw::editFlagFor (c.wave)), "0");
        EXPECT_EQ (heard (processor, c.wave), expected) << "the preset's own wave plays";

        const auto saved = state.createXml();
        EXPECT_EQ (heardAfterFreshLoad (*saved, c.wave), expected) << "the saved state holds what is heard";
    }
}

TEST (EditedWaveStateLoad, AnAddedFrameMarksTheTableEditedAndIsSaved)
{
    vardextest::installFactoryContent();
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    auto* arrays = state.getMultiFloatArrayParameter ("o1Ew");
    auto* wave = state.getWavetable ("o1Tab");
    arrays->setFromWavetable (*wave);
    const int frames = wave->getNumFrames();
    ASSERT_GT (frames, 0);
    ASSERT_EQ (state.getStringParameter ("o1Ed"), "0");

    WavetableEditor editor (*arrays, *wave, "OSC A", 0.0f);
    editor.setBounds (0, 0, 2000, 1200);
    editor.setPluginState (&state);
    editor.getStrip().buttonClicked (&editor.getStrip().getAddTile());
    ASSERT_EQ (wave->getNumFrames(), frames + 1);
    EXPECT_EQ (state.getStringParameter ("o1Ed"), "1");
    EXPECT_FALSE (wave->isEdited());

    const auto saved = state.createXml();
    VardexAudioProcessor reloaded;
    reloaded.getPluginState().loadFromXml (*saved);
    ASSERT_TRUE (waitForWaves (reloaded));
    EXPECT_EQ (reloaded.getPluginState().getWavetable ("o1Tab")->getNumFrames(), frames + 1);
}
