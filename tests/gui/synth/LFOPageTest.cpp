// The LFO page and its shape editor: oscillator mode, the display fields, opening the editor
// on the LFO's wave or its drawing, a drawing that reaches the wave, and the export.
#include "PageRowsFixture.h"
#include "MouseEvents.h"
#include "gui/synth/LfoShapeExport.h"
#include "support/TestEnvironment.h"
#include <gtest/gtest.h>

TEST (LFOPage, OscModeSwapsSpeedForOctaveAndSwitchesDriveTheDisplay)
{
    LFOComponent page;
    auto& s = page.b;
    s.oscMode.setToggleState (true, juce::dontSendNotification);
    page.buttonClicked (&s.oscMode);
    EXPECT_FALSE (s.speed.isVisible());
    EXPECT_FALSE (s.speedLabel.isVisible());
    EXPECT_FALSE (s.sync.isVisible());
    EXPECT_TRUE (s.octave.isVisible());
    EXPECT_TRUE (s.octaveLabel.isVisible());
    EXPECT_TRUE (page.a.speed.isVisible());   // the other LFO is untouched
    s.oscMode.setToggleState (false, juce::dontSendNotification);
    page.buttonClicked (&s.oscMode);
    EXPECT_TRUE (s.speed.isVisible() && s.speedLabel.isVisible() && s.sync.isVisible());
    EXPECT_FALSE (s.octave.isVisible() || s.octaveLabel.isVisible());

    // The Octave chooser lists +2 .. -2; "-1" is item 4.
    EXPECT_EQ (s.octave.getNumItems(), 5);
    EXPECT_EQ (s.octave.getItemText (3), "-1");
    EXPECT_EQ (s.octave.getItemId (3), 4);

    s.phase.setValue (0.25, juce::dontSendNotification);
    page.sliderValueChanged (&s.phase);
    EXPECT_FLOAT_EQ (s.display.startPhase, 0.25f);
    s.smooth.setValue (0.9, juce::dontSendNotification);
    page.sliderValueChanged (&s.smooth);
    EXPECT_NEAR (s.display.smoothingAmount, 0.1f, 1.0e-6f);
    s.bipolar.setToggleState (true, juce::dontSendNotification);
    page.buttonClicked (&s.bipolar);
    EXPECT_TRUE (s.display.drawCentreLine);
    EXPECT_TRUE (s.display.smoothing);

    page.setSecondPairTitles();
    EXPECT_EQ (page.a.title.getText(), "LFO 3");
    EXPECT_EQ (page.b.title.getText(), "LFO 4");
}

TEST (LFOPage, TheEditorOpensOnTheWaveOrOnTheDrawingAndADrawingReachesTheWave)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    pagerows::Pages pages (state);
    auto& page = pages.lfo[0];
    auto* wave = state.getWavetable ("l2Wa");
    auto* shape = state.getFloatArrayParameter ("l2Edit");
    ASSERT_NE (wave, nullptr);
    ASSERT_NE (shape, nullptr);
    page.setSize (1456, 312);

    // Not drawn yet: the editor starts from the wave the LFO plays.
    ASSERT_EQ (state.getStringParameter ("l2WEdit"), "0");
    page.editRequested (&page.b.display);
    auto* first = page.getEditor();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getBounds(), page.getLocalBounds());
    EXPECT_EQ (first->surface.getCaption(), "LFO 2");
    EXPECT_EQ (first->surface.getDrawnShape(), shape);
    for (int i = 0; i < 2048; i += 128)
        EXPECT_NEAR (shape->values[i], wave->getData()[2 * i], 0.05f) << i;

    // Draw a level at the top of an 8 x 8 grid into the first column and release: the
    // drawing is committed into the wave and the edit flag.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);   // the grid sliders' async value
    EXPECT_EQ (first->surface.gridColumns, 8);
    first->surface.shapeSelected (WaveformDrawShapeSelector::level);
    first->surface.mouseDown (mouse::at (first->surface, 10.0f, 1.0f));
    first->surface.mouseUp (mouse::at (first->surface, 10.0f, 1.0f));
    EXPECT_FLOAT_EQ (shape->values[100], 1.0f);
    EXPECT_EQ (state.getStringParameter ("l2WEdit"), "1");
    EXPECT_NEAR (wave->getData()[200], 1.0f, 0.1f);

    // Drawn: a new request keeps the drawing and replaces the editor.
    page.editRequested (&page.b.display);
    EXPECT_NE (page.getEditor(), nullptr);
    EXPECT_FLOAT_EQ (shape->values[100], 1.0f);
    EXPECT_EQ (page.getChildren().indexOf (page.getEditor()), page.getNumChildComponents() - 1);

    // "X" hides the editor, and takes away the hover overlay of the display that opened it
    // (the pointer is far from it now); a display with another wave opens nothing new.
    auto* editor = page.getEditor();
    page.b.display.mouseEnter (mouse::at (page.b.display, 100.0f, 40.0f));
    ASSERT_TRUE (page.b.display.isMouseOverSelector());
    editor->buttonClicked (&editor->closeButton);
    EXPECT_FALSE (editor->isVisible());
    EXPECT_FALSE (page.b.display.isMouseOverSelector());
    calvet::WaveDisplaySelector other;
    calvet::Wavetable otherWave ("o1Tab", 2048);
    other.setWavetable (&otherWave);
    page.editRequested (&other);
    EXPECT_EQ (page.getEditor(), editor);

    // A wave file loaded into the LFO replaces the drawing, whatever the flag says.
    std::vector<float> sine (4096);
    for (int i = 0; i < 4096; ++i)
        sine[(size_t) i] = std::sin (juce::MathConstants<float>::twoPi * (float) i / 4096.0f);
    wave->setData (sine.data(), 4096);
    page.waveSelected (&page.b.display);
    EXPECT_NEAR (shape->values[512], 1.0f, 0.01f);
    EXPECT_NEAR (shape->values[1536], -1.0f, 0.01f);
}

TEST (LFOEditor, GridDriveAndExport)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    auto* shape = state.getFloatArrayParameter ("l3Edit");
    LFOEditor editor (shape, state.getWavetable ("l3Wa"), "LFO 3");
    editor.setPluginState (&state);
    editor.setSize (1456, 312);

    editor.gridColumns.setValue (3.0, juce::sendNotificationSync);
    EXPECT_EQ (editor.surface.gridColumns, 3);
    // Columns of 682 samples: the last two samples of the cycle are never drawn.
    for (int i = 0; i < 2048; ++i)
        shape->setValueAt (i, 0.0f);
    editor.surface.shapeSelected (WaveformDrawShapeSelector::level);
    editor.surface.drawShapeInCell (2, 0, 1.0f, 0.2f, 0.08f);
    EXPECT_FLOAT_EQ (shape->values[2045], 1.0f);
    EXPECT_FLOAT_EQ (shape->values[2046], 0.0f);

    // One Drive drag drives the shape as it was when the drag began; the release commits.
    for (int i = 0; i < 2048; ++i)
        shape->setValueAt (i, 1.0f);
    editor.sliderDragStarted (&editor.drive);
    editor.drive.setValue (0.5, juce::sendNotificationSync);
    editor.drive.setValue (0.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (shape->values[7], 0.8f);
    editor.sliderDragEnded (&editor.drive);
    EXPECT_EQ (state.getStringParameter ("l3WEdit"), "1");

    // Export: asks for the file in the current pack's "LFOs" folder (which folder that is, the
    // table test below), made when the pack has none; a typed name gets ".wav".
    ASSERT_TRUE (state.getPresetFolder().getChildFile ("Factory").createDirectory());
    state.setStringParameter ("exp", "Factory");
    EXPECT_EQ (editor.exportFolder(), state.getPresetFolder().getChildFile ("Factory").getChildFile ("LFOs"));
    const auto folder = vardextest::makeTemporaryFolder ("lfo-export");
    juce::File askedIn;
    LFOEditor::setExportChooser ([&] (const juce::File& start) { askedIn = start; return folder.getChildFile ("Wobble"); });
    editor.buttonClicked (&editor.exportButton);
    LFOEditor::setExportChooser ({});
    EXPECT_EQ (askedIn, editor.exportFolder());
    EXPECT_EQ (folder.getChildFile ("Wobble.wav").getSize(), 6248);
    EXPECT_FALSE (editor.exportTo ({}));   // a cancelled chooser writes nothing

    editor.mirrorButton.setToggleState (true, juce::dontSendNotification);
    editor.buttonClicked (&editor.mirrorButton);
    EXPECT_TRUE (editor.surface.mirror);
}

TEST (LFOEditor, ExportStartsInTheCurrentPacksLfoFolder)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    LFOEditor editor (state.getFloatArrayParameter ("l1Edit"), state.getWavetable ("l1Wa"), "LFO 1");
    editor.setPluginState (&state);

    const auto packs = vardextest::makeTemporaryFolder ("lfo-export-packs");
    state.setPresetLocation (packs, "vardexPreset");
    ASSERT_TRUE (packs.getChildFile ("Pads").createDirectory());
    // A pack name from a state that could leave the sound-pack folder, or names no pack
    // installed here, falls back to the factory pack.
    const juce::String cases[][2] = {
        { "Pads", "Pads" }, { "Factory", "Factory" }, { "../..", "Factory" }, { "/etc", "Factory" },
        { "Missing", "Factory" }, { juce::String::repeatedString ("..\\", 10000) + "etc", "Factory" },
    };
    for (const auto& c : cases)
    {
        state.setStringParameter ("exp", c[0]);
        EXPECT_EQ (editor.exportFolder(), packs.getChildFile (c[1]).getChildFile ("LFOs")) << c[0].substring (0, 40);
    }
}
