// A drawing belongs to the patch it was made in. After a stroke in the wavetable editor (or on
// an LFO's drawing surface) a live instance loads another preset, its wave loads in the
// background as in a running host, and the waves must then hold that preset's own tables,
// exactly as a fresh instance that loaded the preset; the state saved afterwards reloads to
// the same waves. Adding a frame is an edit too, so its state keeps the frame it plays.
#include <gtest/gtest.h>
#include "gui/synth/WavetableEditor.h"
#include "gui/frame/MainUI.h"
#include "gui/frame/VardexAudioProcessorEditor.h"
#include "support/DrawnWaves.h"
#include "core/MultiFloatArrayParameter.h"
#include "core/PluginState.h"
#include "core/VardexAudioProcessor.h"
#include "engine/wavetable/MultiBandlimitedWavetable.h"
#include "support/GuiTestHelpers.h"
#include "support/TableLoads.h"
#include "support/TestEnvironment.h"
#include <vector>

namespace EditedWaveStateLoadTests
{

namespace
{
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
    EXPECT_TRUE (vardextest::waitForTableLoads (fresh));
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
        ASSERT_TRUE (vardextest::waitForTableLoads (processor));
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
    ASSERT_TRUE (vardextest::waitForTableLoads (reloaded));
    EXPECT_EQ (reloaded.getPluginState().getWavetable ("o1Tab")->getNumFrames(), frames + 1);
}

namespace
{
/** The main screen inside the processor's own editor. */
MainUI* mainScreenOf (juce::AudioProcessorEditor* editor)
{
    auto* window = dynamic_cast<VardexAudioProcessorEditor*> (editor);
    return window != nullptr ? dynamic_cast<MainUI*> (window->getContent()) : nullptr;
}

/** Opens every wave's editor from its display and closes it again with "X", drawing nothing. */
void openAndCloseEveryEditor (MainUI& ui)
{
    for (auto* display : { &ui.oscAWaveDisplay, &ui.oscBWaveDisplay })
    {
        ui.editRequested (display);
        ASSERT_NE (ui.wavetableEditor, nullptr);
        ui.wavetableEditor->buttonClicked (&ui.wavetableEditor->closeButton);
    }
    for (int k = 0; k < 2; ++k)
    {
        auto* page = ui.bottomTabs.getLfoPage (k);
        ASSERT_NE (page, nullptr);
        for (auto* side : { &page->a, &page->b })
        {
            page->editRequested (&side->display);
            ASSERT_NE (page->getEditor(), nullptr);
            page->getEditor()->buttonClicked (&page->getEditor()->closeButton);
        }
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50); // the editors' grid knobs announce later
}

/** The state the processor saves for the host (or the Standalone's "Save current state"). */
std::unique_ptr<juce::XmlElement> savedState (VardexAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return vardextest::stateOfBlob (blob);
}

/** Lets the loads the restore started in the background finish and tell the screen. */
void settle (VardexAudioProcessor& processor)
{
    ASSERT_TRUE (vardextest::waitForTableLoads (processor));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    ASSERT_TRUE (vardextest::waitForTableLoads (processor));
}
} // namespace

// A patch whose six waves are drawn, restored while the editor is open (from the browser, or
// as a saved state the way a host or the Standalone restores one), its editors opened and
// closed without a stroke and saved again, saves exactly the drawings, edit strings and table
// names it was restored with; two rounds change nothing either. The patch before it names
// other tables, so a table name left over from it shows.
TEST (EditedWaveStateLoad, DrawnWavesRestoredWithTheEditorOpenAreSavedAsTheyWere)
{
    const auto content = vardextest::installFactoryContent();
    const auto folder = vardextest::makeTemporaryFolder ("drawn-restore");
    const auto previous = factoryPreset (content, "ARP/Crystal Arp");
    ASSERT_TRUE (previous.existsAsFile());

    const auto drawnPreset = folder.getChildFile ("My Drawn Arp.vardexPreset");
    juce::MemoryBlock drawnBlob;
    {
        VardexAudioProcessor source;
        source.setNonRealtime (true);
        ASSERT_TRUE (source.getPluginState().loadPresetFile (factoryPreset (content, "ARP/Pulse Arp")));
        vardextest::drawEveryWave (source);
        ASSERT_TRUE (source.getPluginState().savePresetFile (drawnPreset));
        source.getStateInformation (drawnBlob);
    }
    const auto presetXml = juce::parseXML (drawnPreset.loadFileAsString());
    ASSERT_NE (presetXml, nullptr);
    const auto expected = vardextest::savedWaves (*presetXml);
    const auto previousXml = juce::parseXML (previous.loadFileAsString());
    ASSERT_NE (previousXml, nullptr);
    ASSERT_NE (previousXml->getStringAttribute ("o1Tab"), expected.at ("o1Tab"));

    struct Restore
    {
        const char* name;
        std::function<void (VardexAudioProcessor&, MainUI&)> load;
    };
    const Restore restores[] = {
        { "the browser's load", [&] (VardexAudioProcessor&, MainUI& ui) { ui.presetSelected (drawnPreset); } },
        { "a saved state", [&] (VardexAudioProcessor& processor, MainUI&)
          { processor.setStateInformation (drawnBlob.getData(), (int) drawnBlob.getSize()); } },
    };

    for (const auto& restore : restores)
    {
        SCOPED_TRACE (restore.name);
        VardexAudioProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        auto* ui = mainScreenOf (editor.get());
        ASSERT_NE (ui, nullptr);
        ui->presetSelected (previous);
        settle (processor);

        restore.load (processor, *ui);
        settle (processor);
        openAndCloseEveryEditor (*ui);
        const auto first = savedState (processor);
        ASSERT_NE (first, nullptr);
        vardextest::expectSameWaves (vardextest::savedWaves (*first), expected, "after the restore");

        const auto presetAgain = folder.getChildFile ("saved again.vardexPreset");
        ASSERT_TRUE (processor.getPluginState().savePresetFile (presetAgain));
        const auto presetAgainXml = juce::parseXML (presetAgain.loadFileAsString());
        ASSERT_NE (presetAgainXml, nullptr);
        vardextest::expectSameWaves (vardextest::savedWaves (*presetAgainXml), expected, "in the preset saved");

        // The saved state restored again, with the editor still open.
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        settle (processor);
        openAndCloseEveryEditor (*ui);
        const auto second = savedState (processor);
        ASSERT_NE (second, nullptr);
        vardextest::expectSameWaves (vardextest::savedWaves (*second), expected, "after a second round");
    }
}

// A table never drawn on opens in its editor as its files hold it: each frame the file's own
// cycle, at its phase and with its highest harmonics, for the oscillators' tables and the LFO
// shapes alike. A table the user picks for an oscillator that holds a drawing replaces the
// drawing in the same way, since the patch still saves the oscillator as drawn.
TEST (EditedWaveStateLoad, ATableNeverDrawnOnOpensInItsEditorAsItsFilesHoldIt)
{
    const auto content = vardextest::installFactoryContent();
    const auto pack = content.getChildFile ("Expansions/Read Back");
    const auto table = pack.getChildFile ("Wavetables/Shapes.wt");
    const auto lfoFile = pack.getChildFile ("LFOs/Shape.wav");
    std::vector<std::vector<float>> frames;
    for (int f = 0; f < 3; ++f)
    {
        frames.push_back (vardextest::drawing (5, f));
        ASSERT_TRUE (vardextest::writeWave (table.getChildFile (juce::String (f + 1) + ".wav"), frames.back(), 32));
    }
    ASSERT_TRUE (vardextest::writeWave (lfoFile, frames[1], 32));

    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    MainUI ui (&state);
    ui.setBounds (0, 0, 2000, 1200);
    auto* wave = state.getWavetable ("o1Tab");
    auto* arrays = state.getMultiFloatArrayParameter ("o1Ew");
    auto framesOf = [arrays]
    {
        std::vector<std::vector<float>> result;
        for (int f = 0; f < arrays->getNumFrames(); ++f)
            result.emplace_back (arrays->getFrame (f)->values, arrays->getFrame (f)->values + 2048);
        return result;
    };

    wave->loadFromFile (table, false);
    ASSERT_EQ (wave->getNumFrames(), 3);
    ASSERT_EQ (state.getStringParameter ("o1Ed"), "0");
    ui.editRequested (&ui.oscAWaveDisplay);
    ASSERT_NE (ui.wavetableEditor, nullptr);
    EXPECT_EQ (framesOf(), frames) << "the editor starts from the files' cycles";

    // Drawn, then another table chosen as the menu does: the arrays take the table's frames.
    wave->loadFromFile (content.getChildFile ("Expansions/Factory/Wavetables/Basic Analog.wt"), false);
    vardextest::drawEveryWave (processor); // every wave drawn, oscillator A on "Formant Vowels"
    ASSERT_EQ (state.getStringParameter ("o1Ed"), "1");
    wave->loadFromFile (table, true);
    ASSERT_TRUE (vardextest::waitForTableLoads (processor));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (framesOf(), frames) << "the chosen table replaces the drawing";
    EXPECT_EQ (state.getStringParameter ("o1Ed"), "1");

    auto* lfoWave = state.getWavetable ("l3Wa");
    auto* shape = state.getFloatArrayParameter ("l3Edit");
    state.setStringParameter ("l3WEdit", "0");
    lfoWave->loadFromFile (lfoFile, false);
    auto* page = ui.bottomTabs.getLfoPage (1);
    page->editRequested (&page->a.display);
    ASSERT_NE (page->getEditor(), nullptr);
    EXPECT_EQ (std::vector<float> (shape->values, shape->values + shape->length), frames[1]);

    // A restore writes no arrays back: a state that plays a folder's table and still carries
    // arrays of an earlier drawing saves them as they were (the editor refills them when opened).
    auto saved = state.createXml();
    saved->setAttribute ("o1Ed", "0");
    saved->setAttribute ("o1Tab", "Factory\\Wavetables\\Basic Analog.wt");
    for (int f = 0; f < 3; ++f)
        saved->getChildByName ("o1Ew")->setAttribute ("o1Ew" + juce::String (f), juce::String::repeatedString ("0.25,", 2047) + "0.25");
    const auto restoredArrays = saved->getChildByName ("o1Ew")->toString();
    state.loadFromXml (*saved);
    ASSERT_TRUE (vardextest::waitForTableLoads (processor));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (wave->getDisplayName(), "Basic Analog");
    EXPECT_TRUE (state.createXml()->getChildByName ("o1Ew")->toString() == restoredArrays) << "the arrays were rewritten";

    pack.deleteRecursively();
}

} // namespace EditedWaveStateLoadTests
