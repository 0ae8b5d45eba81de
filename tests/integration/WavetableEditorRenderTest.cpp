// A frame drawn in the wavetable editor is heard: the frame the oscillator plays is drawn flat
// with the mouse, the state is saved, and the built VST3 renders it silent where the
// unedited state sounds.
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include "core/MultiFloatArrayParameter.h"
#include "core/PluginState.h"
#include "core/VardexAudioProcessor.h"
#include "gui/synth/WavetableEditor.h"
#include "engine/wavetable/Wavetable.h"
#include "support/GuiTestHelpers.h"
#include "support/HeldNoteRender.h"
#include "support/TestEnvironment.h"

#include <cmath>

namespace
{
/** The RMS of the left channel between from and to seconds of a held note rendered from the state. */
double renderedLevel (const juce::File& state, double from, double to)
{
    const auto buffer = vardextest::renderHeldNote (state, from, to);
    return buffer.getNumSamples() > 0 ? buffer.getRMSLevel (0, 0, buffer.getNumSamples()) : -1.0;
}
} // namespace

TEST (WavetableEditorRender, AFrameDrawnFlatSilencesTheOscillatorThroughTheVst3)
{
    vardextest::installFactoryContent();
    const auto folder = vardextest::makeTemporaryFolder ("wt-edit-render");

    VardexAudioProcessor plain;
    const double before = renderedLevel (vardextest::saveStateFile (plain, folder, "plain"), 0.5, 1.4);

    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    auto* arrays = state.getMultiFloatArrayParameter ("o1Ew");
    auto* wave = state.getWavetable ("o1Tab");
    ASSERT_NE (arrays, nullptr);
    ASSERT_NE (wave, nullptr);
    arrays->setFromWavetable (*wave); // as the main screen does for a table never edited

    WavetableEditor editor (*arrays, *wave, "OSC A", 0.0f);
    editor.setBounds (0, 0, 2000, 1200);
    editor.setPluginState (&state);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30); // the 8 x 8 grid arrives

    // The "level" tool (third cell of the first row), then a stroke along the middle line.
    editor.palette.mouseDown (vardextest::mouseAt (editor.palette, 500.0f, 30.0f));
    ASSERT_EQ (editor.canvas.getSelectedShape(), WaveformDrawShapeSelector::level);
    auto& canvas = editor.canvas;
    canvas.mouseDown (vardextest::mouseAt (canvas, 10.0f, 256.0f));
    for (int column = 1; column < 8; ++column)
        canvas.mouseDrag (vardextest::mouseAt (canvas, 64.0f + 128.0f * (float) column, 256.0f,
                                               juce::ModifierKeys::leftButtonModifier, true));
    canvas.mouseUp (vardextest::mouseAt (canvas, 1000.0f, 256.0f, {}));

    auto* frame = arrays->getFrame (0);
    ASSERT_NE (frame, nullptr);
    for (int k = 0; k < frame->length; k += 97)
        ASSERT_EQ (frame->values[k], 0.0f) << k;
    EXPECT_EQ (state.getStringParameter ("o1Ed"), "1");

    const double after = renderedLevel (vardextest::saveStateFile (processor, folder, "drawn"), 0.5, 1.4);
    EXPECT_GT (before, 0.01) << "the unedited oscillator sounds";
    EXPECT_LT (after, before * 0.01) << "the drawn frame is what the voices play";
}
