// Bars edited on the "Osc +" page are heard: the per-voice offsets and levels pressed into
// the page's editors are saved with the state and change the note the built VST3 renders.
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include "core/VardexAudioProcessor.h"
#include "gui/synth/OscPlusScreen.h"
#include "support/GuiTestHelpers.h"
#include "support/TestEnvironment.h"

#include <cmath>
#include "support/AudioFixtures.h"

namespace OscPlusRenderTests
{

namespace
{
enum class Edit { none, octaveUp, levelsDown };

/** Two unison voices without detune on oscillator A, with every used bar of one editor
    pressed on the page; the state saved to a file. */
juce::File stateAfterEdit (const juce::File& folder, Edit edit)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    for (auto [id, text] : { std::pair { "o1Vo", "2" }, { "o1De", "0" } })
    {
        auto* p = state.getParameter (id);
        p->setValue (p->getValueForText (text));
    }

    OscPlusScreen page;
    page.attach (&state);
    page.setSize (1000, 700);
    page.setOscAVoiceCount (2);
    if (edit != Edit::none)
    {
        auto& editor = page.getEditor (0, edit == Edit::octaveUp ? OscPlusScreen::pitch : OscPlusScreen::level);
        editor.setBounds (0, 0, 448, 200);
        // +12 semitones sits at 60 of 96 steps: y = 200 x (1 - 60 / 96) = 75; y = 86 is step 57
        // of 100 over -46..0 dB, -19.8 dB: a level of 0.10, which the state keeps in hundredths.
        const float y = edit == Edit::octaveUp ? 75.0f : 86.0f;
        for (int voice = 0; voice < 2; ++voice)
        {
            const auto at = vardextest::mouseAt (editor, 14.0f + 28.0f * (float) voice, y);
            editor.mouseDown (at);
            editor.mouseUp (at);
        }
    }

    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    const auto file = folder.getChildFile (juce::String ((int) edit) + ".state");
    file.replaceWithData (blob.getData(), blob.getSize());
    return file;
}

struct Rendered
{
    double rms = 0.0;
    double crossingsPerSecond = 0.0;
};

Rendered render (const juce::File& state)
{
    const auto out = state.withFileExtension (".wav");
    juce::String output;
    const int status = vardextest::runProcess ({ VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH, "--state-in",
                                                 state.getFullPathName(), "--notes", "48", "--seconds", "2",
                                                 "--sample-rate", "48000", "--out", out.getFullPathName() },
                                               output);
    EXPECT_EQ (status, 0) << output;

    std::unique_ptr<juce::AudioFormatReader> reader (vardextest::openWav (out));
    if (reader == nullptr)
        return {};
    // The held part of the note.
    const auto from = (juce::int64) (0.5 * reader->sampleRate);
    const int count = (int) (0.8 * reader->sampleRate);
    juce::AudioBuffer<float> buffer (2, count);
    reader->read (&buffer, 0, count, from, true, true);

    Rendered r;
    double sum = 0.0;
    int crossings = 0;
    const float* x = buffer.getReadPointer (0);
    for (int i = 0; i < count; ++i)
    {
        sum += (double) x[i] * x[i];
        if (i > 0 && (x[i - 1] < 0.0f) != (x[i] < 0.0f))
            ++crossings;
    }
    r.rms = std::sqrt (sum / count);
    r.crossingsPerSecond = crossings / 0.8;
    return r;
}
} // namespace

TEST (OscPlusRender, PitchAndLevelBarsChangeTheRenderedNote)
{
    vardextest::installFactoryContent();
    const auto folder = vardextest::makeTemporaryFolder ("oscplus-render");
    const auto plain = render (stateAfterEdit (folder, Edit::none));
    const auto octave = render (stateAfterEdit (folder, Edit::octaveUp));
    const auto quiet = render (stateAfterEdit (folder, Edit::levelsDown));

    ASSERT_GT (plain.rms, 0.01) << "the plain note is heard";
    // Both voices an octave up: the wave crosses zero twice as often.
    EXPECT_NEAR (octave.crossingsPerSecond / plain.crossingsPerSecond, 2.0, 0.2)
        << plain.crossingsPerSecond << " -> " << octave.crossingsPerSecond;
    // Both voices at 0.10 instead of the default 0.71: about 17 dB quieter.
    EXPECT_NEAR (quiet.rms / plain.rms, 0.10 / 0.71, 0.03) << quiet.rms << " / " << plain.rms;
}

} // namespace OscPlusRenderTests
