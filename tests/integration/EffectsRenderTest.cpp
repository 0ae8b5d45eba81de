// The effect racks inside the built VST3, driven through the host tool as a DAW would.
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include "support/TestEnvironment.h"
#include "support/AudioFixtures.h"

namespace EffectsRenderTests
{

namespace
{
// Prepends the tool and plug-in paths so each test passes only the options it varies. The result
// is the process's exit code, which the tests require to be 0 before they use what was rendered.
int render (juce::StringArray extra, juce::String& output)
{
    juce::StringArray args { VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH };
    args.addArray (extra);
    return vardextest::runProcess (args, output);
}

juce::var lastJson (const juce::String& output)
{
    // Only the last line is parsed, so the JSON must fit on one line and log text may come before
    // it. Without the trim, a trailing newline could leave an empty last line.
    auto lines = juce::StringArray::fromLines (output.trim());
    return juce::JSON::parse (lines[lines.size() - 1]);
}

/** Energy of the left channel of a rendered file between two times in seconds. */
double energyBetween (const juce::File& file, double from, double to)
{
    std::unique_ptr<juce::AudioFormatReader> reader (vardextest::openWav (file));
    // A sum of squares cannot be negative, so -1 marks a failure, here an unreadable file and
    // below a sample that is not finite.
    if (reader == nullptr)
        return -1.0;
    const auto start = (juce::int64) (from * reader->sampleRate);
    // Both values truncate to whole samples: at 48000 Hz, 2.7 to 3.0 s starts near sample 129600
    // and covers about 14400.
    const int count = (int) ((to - from) * reader->sampleRate);
    juce::AudioBuffer<float> buffer (2, count);
    reader->read (&buffer, 0, count, start, true, true);
    double e = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const float v = buffer.getSample (0, i);
        if (! std::isfinite (v))
            return -1.0;
        e += (double) v * v;
    }
    return e;
}

const char* const algorithms[] = { "Plate", "Room", "Convolution" };
} // namespace

TEST (EffectsRender, EveryReverbAtAnyBlockSizeAndRateGivesFiniteOutput)
{
    struct Case { const char* rate; const char* block; };
    // Rates and blocks are paired rather than crossed, giving 12 renders over the three
    // algorithms. At 44100 Hz, 0.2 s is 8820 samples, so one block of 8192 covers nearly all of
    // it.
    const Case cases[] = { { "22050", "1" }, { "44100", "8192" }, { "192000", "7" }, { "96000", "333" } };

    for (auto* algorithm : algorithms)
        for (const auto& c : cases)
        {
            juce::String output;
            const int exitCode = render ({ "--json", "--seconds", "0.2", "--notes", "48,60,67", "--sample-rate", c.rate, "--block", c.block,
                                           "--param", "efRareOn=On", "--param", juce::String ("efRaverbAlgo=") + algorithm,
                                           "--param", "efRaverbSize=100", "--param", "efRaverbMix=100",
                                           "--param", "efRacoOn=On", "--param", "efRadOff=On", "--param", "efRachOn=On" },
                                         output);
            ASSERT_EQ (exitCode, 0) << output;
            EXPECT_EQ ((int) lastJson (output)["nonFinite"], 0) << algorithm << " at " << c.rate << " Hz, block " << c.block;
        }
}

TEST (EffectsRender, APluckedNoteLeavesAFiniteReverbTail)
{
    ASSERT_TRUE (vardextest::installFactoryContent().getChildFile ("Settings.txt").existsAsFile());
    auto folder = vardextest::makeTemporaryFolder ("effects-render");
    const auto dryFile = folder.getChildFile ("dry.wav");
    juce::String output;
    // The note is released at 75 % of the render, 2.25 s in.
    ASSERT_EQ (render ({ "--seconds", "3", "--notes", "60", "--out", dryFile.getFullPathName() }, output), 0) << output;
    // A silent or unreadable dry render has to stop the test here, since it would make the
    // baseline below meaningless.
    ASSERT_GT (energyBetween (dryFile, 0.0, 2.0), 0.0) << "the note is silent";
    // This window opens 0.45 s after the release, so it measures what the note leaves without
    // reverb, the baseline each algorithm must exceed.
    const double dryTail = energyBetween (dryFile, 2.7, 3.0);

    for (auto* algorithm : algorithms)
    {
        const auto wetFile = folder.getChildFile (juce::String (algorithm) + ".wav");
        ASSERT_EQ (render ({ "--seconds", "3", "--notes", "60", "--out", wetFile.getFullPathName(),
                             "--param", "efRareOn=On", "--param", juce::String ("efRaverbAlgo=") + algorithm,
                             "--param", "efRaverbSize=90", "--param", "efRaverbMix=100" }, output), 0) << output;
        const double wetTail = energyBetween (wetFile, 2.7, 3.0);
        // Checked before the comparison so that the -1 marker is reported as a bad render, not as
        // a missing tail.
        ASSERT_GE (wetTail, 0.0) << algorithm << " tail is not finite";
        EXPECT_GT (wetTail, dryTail) << algorithm << " leaves no tail after the note";
    }
}

} // namespace EffectsRenderTests
