// Edits made through the synth panels are heard: the panel edits the engine's own model, the
// state is saved, and the built VST3 renders it through vardex-render as a host would.
#include <gtest/gtest.h>
#include "core/VardexAudioProcessor.h"
#include "gui/synth/CalvetKeyboard.h"
#include "gui/synth/ModulationEnvelopeComponent.h"
#include "gui/synth/MultiStageEnvelopeComponent.h"
#include "gui/synth/StepSequencerUI.h"
#include "support/AudioFixtures.h"
#include "support/TestEnvironment.h"

#include <cmath>

namespace SynthPanelsRenderTests
{

namespace
{
juce::File saveState (VardexAudioProcessor& processor, const juce::String& name)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    auto file = vardextest::makeTemporaryFolder ("panels").getChildFile (name + ".bin");
    file.replaceWithData (blob.getData(), blob.getSize());
    return file;
}

/** Renders a held note (the first 75 % of the time) from the saved state; the left channel. */
std::vector<float> renderState (const juce::File& state, const juce::String& notes, double seconds)
{
    const auto out = state.withFileExtension (".wav");
    juce::String output;
    const int status = vardextest::runProcess ({ VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH, "--state-in",
                                                 state.getFullPathName(), "--notes", notes, "--seconds",
                                                 juce::String (seconds), "--sample-rate", "48000", "--out",
                                                 out.getFullPathName() }, output);
    EXPECT_EQ (status, 0) << output;

    const auto buffer = vardextest::readWav (out);
    if (buffer.getNumChannels() == 0)
        return {};
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
}

double rms (const std::vector<float>& x, double from, double to, double rate = 48000.0)
{
    const size_t a = (size_t) (from * rate), b = std::min (x.size(), (size_t) (to * rate));
    double sum = 0.0;
    for (size_t i = a; i < b; ++i)
        sum += (double) x[i] * x[i];
    return b > a ? std::sqrt (sum / (double) (b - a)) : 0.0;
}

} // namespace

TEST (SynthPanelsRender, MainEnvelopeEditsShapeTheNoteThroughTheVst3)
{
    vardextest::installFactoryContent();
    VardexAudioProcessor plain;
    const auto before = renderState (saveState (plain, "plain"), "60", 3.0);

    VardexAudioProcessor processor;
    auto& envelope = *processor.getPluginState().getEnvelopeStages ("maEn");
    calvet::MultiStageEnvelopeComponent panel (envelope);
    panel.setSize (1000, 300);
    juce::Slider attackKnob;
    attackKnob.setRange (0.0, 10.0);
    panel.attachKnobs (&attackKnob, nullptr, nullptr, nullptr, nullptr);

    attackKnob.setValue (1.0, juce::sendNotificationSync); // a one-second attack
    // Drag the sustain point (point 3) down to a quarter of the height.
    auto& display = panel.getDisplay();
    display.setVisibleSpan (2.0f);
    auto& g = display.getGeometry();
    display.pointerPressed ((int) g.getPointX (3) + 2, (int) g.getPointY (3) + 2, true, false, 1);
    display.pointerDragged ((int) g.getPointX (3) + 2, (int) (g.getPointY (3) + 0.75f * g.drawingHeight) + 2);
    display.pointerReleased();
    ASSERT_NEAR (envelope.getAmp (3), 0.25f, 0.02f);
    const auto after = renderState (saveState (processor, "edited"), "60", 3.0);

    ASSERT_FALSE (before.empty());
    ASSERT_FALSE (after.empty());
    // The attack now rises over a second instead of 10 ms.
    EXPECT_LT (rms (after, 0.02, 0.1), 0.25 * rms (before, 0.02, 0.1));
    EXPECT_GT (rms (after, 0.9, 1.0), 4.0 * rms (after, 0.02, 0.1));
    // The held part sits at the lower sustain level.
    const double held = rms (after, 1.6, 2.0) / rms (before, 1.6, 2.0);
    EXPECT_LT (held, 0.6);
    EXPECT_GT (held, 0.02);
}

TEST (SynthPanelsRender, ModulationEnvelopeShapeMovesTheCutoffThroughTheVst3)
{
    vardextest::installFactoryContent();
    auto renderWith = [] (bool rising)
    {
        VardexAudioProcessor processor;
        auto& state = processor.getPluginState();
        auto* type = state.getParameter ("fTyp");
        type->setValue (type->getValueForText ("Highpass"));
        auto* cutoff = state.getParameter ("cut");
        cutoff->setValue (cutoff->getValueForText ("200"));
        auto& matrix = *state.getModulationMatrixState();
        const int destination = matrix.getDestinationNames().indexOf ("Filter 1 Cutoff");
        matrix.setRow (8, 3, destination, matrix.getSourceNames()[3], "Filter 1 Cutoff"); // Mod Env 1's first row
        state.getParameter ("r9Am")->setValue (1.0f);

        calvet::ModulationEnvelopeComponent panel;
        panel.setEnvelope (state.getEnvelopeStages ("mEn1"));
        panel.setSize (1000, 300);
        if (rising)
        {
            // Drag the start down to 0 and the end up to 1: the cutoff now rises instead of falling.
            auto& display = panel.getDisplay();
            auto& g = display.getGeometry();
            for (auto [point, toY] : { std::pair { 0, 500 }, { 1, -50 } })
            {
                display.pointerPressed ((int) g.getPointX (point), (int) g.getPointY (point) + 3, true, false, 1);
                display.pointerDragged ((int) g.getPointX (point), toY);
                display.pointerReleased();
            }
        }
        return renderState (saveState (processor, rising ? "rising" : "falling"), "48", 3.0);
    };

    const auto falling = renderWith (false), rising = renderWith (true);
    ASSERT_FALSE (falling.empty());
    ASSERT_FALSE (rising.empty());
    // The default oscillator is a plain cycle below a high-pass filter: the higher the
    // cutoff, the quieter the note.
    EXPECT_LT (rms (falling, 0.05, 0.25), 0.5 * rms (falling, 1.7, 2.0));
    EXPECT_LT (rms (rising, 1.7, 2.0), 0.5 * rms (rising, 0.05, 0.25));
}

// The keyboard state is not part of a saved state: a click on a key is heard in the next
// block the processor renders, which merges the keyboard's notes.
TEST (SynthPanelsRender, OnScreenKeyPressPlaysTheNote)
{
    vardextest::installFactoryContent();
    VardexAudioProcessor processor;
    Keys keys (processor.getPluginState().keyboardState);
    keys.setSize (1000, 200);
    auto& keyboard = keys.getKeyboard();
    ASSERT_EQ (keyboard.getWidth(), 952);
    EXPECT_FLOAT_EQ (keyboard.getKeyWidth(), 34.0f);

    processor.prepareToPlay (48000.0, 512);
    auto renderBlocks = [&processor] (int count)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        double sum = 0.0;
        for (int b = 0; b < count; ++b)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
            for (int i = 0; i < 512; ++i)
                sum += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
        }
        return std::sqrt (sum / (count * 512.0));
    };

    EXPECT_EQ (renderBlocks (4), 0.0);
    // Middle C is on screen; a click on it is a note-on of the keyboard state on channel 1.
    const auto key = keyboard.getRectangleForKey (60);
    EXPECT_TRUE (keyboard.getLocalBounds().toFloat().contains (key));
    processor.getPluginState().keyboardState.noteOn (1, 60, 0.8f);
    EXPECT_GT (renderBlocks (8), 0.01);

    // From its next tick the pressed key is drawn in the key-down colour, and up again once
    // the note ends.
    const auto keyColour = [&]
    {
        keyboard.showNotesOfModel();
        juce::Image image (juce::Image::ARGB, keyboard.getWidth(), keyboard.getHeight(), true);
        {
            juce::Graphics g (image);
            keyboard.paintEntireComponent (g, false);
        }
        return image.getPixelAt ((int) key.getCentreX(), (int) key.getBottom() - 10).getARGB();
    };
    const auto downColour = keyboard.findColour (juce::MidiKeyboardComponent::keyDownOverlayColourId);
    EXPECT_EQ (keyColour(), downColour.getARGB());
    processor.getPluginState().keyboardState.noteOff (1, 60, 0.0f);
    EXPECT_NE (keyColour(), downColour.getARGB());
    processor.releaseResources();
}

TEST (SynthPanelsRender, SequencerGridCellsPlayThroughTheVst3)
{
    vardextest::installFactoryContent();
    auto renderGrid = [] (bool withCells)
    {
        VardexAudioProcessor processor;
        auto& state = processor.getPluginState();
        state.getParameter ("sqOn")->setValue (1.0f);
        StepSequencerUI page;
        page.attach (&state);
        page.setSize (880, 600);
        if (withCells)
        {
            // Every step of the first 16 at the held key's own pitch (row 24), as clicks on the grid.
            auto& grid = page.getGrid();
            for (int step = 0; step < 16; ++step)
                grid.pointerPressed (step * grid.getCellWidth() + 2, 24 * grid.getCellHeight() + 2, true, false);
            const juce::ScopedLock lock (state.noteGrid.getLock());
            EXPECT_EQ (state.noteGrid.getNumNotes(), 16);
        }
        return renderState (saveState (processor, withCells ? "grid" : "empty"), "60", 2.0);
    };

    const auto empty = renderGrid (false), filled = renderGrid (true);
    ASSERT_FALSE (empty.empty());
    ASSERT_FALSE (filled.empty());
    // With the sequencer on, an empty grid plays nothing; the clicked cells play the key.
    EXPECT_LT (rms (empty, 0.1, 1.4), 1.0e-4);
    EXPECT_GT (rms (filled, 0.1, 1.4), 0.01);
}

} // namespace SynthPanelsRenderTests

namespace SynthPanelsRenderTests
{
// A host automating "Attack" is heard with no editor open: the parameter moves the point of
// the shape the voices play, and the state saved afterwards holds the moved point.
TEST (SynthPanelsRender, AutomatedAttackShapesTheNoteWithNoEditorThroughTheVst3)
{
    const auto content = vardextest::installFactoryContent();
    const auto preset = content.getChildFile ("Expansions/Factory/Presets/KEYS/Clav Keys.vardexPreset");
    ASSERT_TRUE (preset.existsAsFile());
    const auto folder = vardextest::makeTemporaryFolder ("automated-attack");

    auto render = [&] (const juce::String& name, const juce::StringArray& extra)
    {
        const auto out = folder.getChildFile (name + ".wav");
        juce::StringArray args { VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH, "--preset", preset.getFullPathName(),
                                 "--notes", "60", "--seconds", "2", "--sample-rate", "48000", "--out",
                                 out.getFullPathName(), "--state-out", folder.getChildFile (name + ".state").getFullPathName() };
        args.addArray (extra);
        juce::String output;
        EXPECT_EQ (vardextest::runProcess (args, output), 0) << output;
        const auto buffer = vardextest::readWav (out);
        return buffer.getNumChannels() == 0 ? std::vector<float>()
                                            : std::vector<float> (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
    };

    const auto plain = render ("plain", {});
    const auto automated = render ("automated", { "--param", "envAtt=1.5" });
    ASSERT_FALSE (plain.empty());
    ASSERT_FALSE (automated.empty());
    // The onset rises over a second and a half instead of the preset's few milliseconds.
    EXPECT_LT (rms (automated, 0.02, 0.1), 0.2 * rms (plain, 0.02, 0.1));
    EXPECT_GT (rms (automated, 1.3, 1.45), 4.0 * rms (automated, 0.02, 0.1));

    juce::MemoryBlock blob;
    ASSERT_TRUE (folder.getChildFile ("automated.state").loadFileAsData (blob));
    const auto saved = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (saved, nullptr);
    const auto times = juce::StringArray::fromTokens (saved->getChildByName ("maEn")->getStringAttribute ("times"), ",", {});
    ASSERT_GE (times.size(), 2);
    EXPECT_NEAR (times[1].getFloatValue(), 1.5f, 1.0e-3f);
}
} // namespace SynthPanelsRenderTests
