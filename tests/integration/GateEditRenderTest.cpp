// An edit made in the bar editor is heard: the trance gate's steps, pulled to zero with
// the mouse, silence the note in the built VST3.
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include "core/VardexAudioProcessor.h"
#include "gui/synth/GateComponent.h"
#include "support/GuiTestHelpers.h"
#include "support/TestEnvironment.h"
#include "support/AudioFixtures.h"

namespace
{
// Sums the squared samples of the first channel between two times in seconds. A file that cannot
// be opened gives -1, which no sum of squares can be.
double energyOf (const juce::File& file, double from, double to)
{
    std::unique_ptr<juce::AudioFormatReader> reader (vardextest::openWav (file));
    if (reader == nullptr)
        return -1.0;
    const int count = (int) ((to - from) * reader->sampleRate);
    juce::AudioBuffer<float> buffer (2, count);
    reader->read (&buffer, 0, count, (juce::int64) (from * reader->sampleRate), true, true);
    double e = 0.0;
    for (int i = 0; i < count; ++i)
        e += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
    return e;
}

// The edit is made on a processor in this process and reaches the separate render process only
// through the saved state file.
juce::File saveStateAfterGateEdit (const juce::File& folder, bool pullStepsDown)
{
    VardexAudioProcessor processor;
    GateComponent gate;
    gate.attach (processor.getPluginState(), "efRatrGarr");
    gate.setBounds (0, 0, 448, 200);
    if (pullStepsDown)
        for (int column = 0; column < gate.numColumns; ++column)
        {
            // The clicks fall at x = 14, 42, 70 and so on, the middles of 28-pixel columns (448 /
            // 28 = 16), and at y = 200, the component's bottom edge.
            const auto at = vardextest::mouseAt (gate, (float) (14 + 28 * column), 200.0f);
            gate.mouseDown (at);
            gate.mouseUp (at);
        }

    // Saved after the clicks, so the state holds the edited steps.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto file = folder.getChildFile (pullStepsDown ? "closed.state" : "open.state");
    file.replaceWithData (state.getData(), state.getSize());
    return file;
}
} // namespace

TEST (GateEditRender, StepsPulledDownInTheEditorSilenceTheGate)
{
    ASSERT_TRUE (vardextest::installFactoryContent().getChildFile ("Settings.txt").existsAsFile());
    const auto folder = vardextest::makeTemporaryFolder ("gate-edit");

    double energy[2] = {};
    for (bool closed : { false, true })
    {
        const auto out = folder.getChildFile (closed ? "closed.wav" : "open.wav");
        juce::String output;
        // Both runs get the same note and parameter, leaving the drawn steps as their only
        // difference.
        ASSERT_EQ (vardextest::runProcess ({ VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH, "--state-in",
                                             saveStateAfterGateEdit (folder, closed).getFullPathName(), "--param",
                                             "efRatrGOff=On", "--notes", "60", "--seconds", "2", "--out",
                                             out.getFullPathName() },
                                           output),
                   0)
            << output;
        // The window leaves out the note's onset and the last 0.6 s of the render.
        energy[closed ? 1 : 0] = energyOf (out, 0.5, 1.4);
    }
    EXPECT_GT (energy[0], 1.0) << "an open gate passes the note";
    // One percent of the energy is 20 dB down: an open energy of 50 needs a closed one below 0.5.
    EXPECT_LT (energy[1], energy[0] * 0.01) << "steps at zero close it";
}
