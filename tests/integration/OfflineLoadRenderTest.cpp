// What a DAW's bounce meets through the built VST3: a fresh install with no content folder
// still sounds, and a patch whose large wavetables load in the background plays them from
// the first rendered block.
#include "core/VardexAudioProcessor.h"
#include "engine/wavetable/Wavetable.h"
#include "support/AudioFixtures.h"
#include "support/HeldNoteRender.h"
#include "support/TestEnvironment.h"
#include <gtest/gtest.h>

namespace OfflineLoadRenderTests
{

using vardextest::readWav;

namespace
{
/** Writes a wavetable folder of frame files, each a cycle of 2048 samples whose harmonic
    content moves with the frame number. */
void writeWavetable (const juce::File& folder, int frames)
{
    folder.createDirectory();
    juce::WavAudioFormat wav;
    juce::AudioBuffer<float> cycle (1, 2048);
    for (int f = 0; f < frames; ++f)
    {
        for (int i = 0; i < 2048; ++i)
        {
            const double phase = juce::MathConstants<double>::twoPi * i / 2048.0;
            cycle.setSample (0, i, (float) (0.6 * std::sin (phase) + 0.3 * std::sin ((2 + f % 7) * phase)));
        }
        const auto file = folder.getChildFile (juce::String (f + 1) + ".wav");
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        writer->writeFromAudioSampleBuffer (cycle, 0, 2048);
    }
}
} // namespace

TEST (OfflineLoadRender, FreshInstallWithoutContentStillSounds)
{
    // A home with no content folder at all, as right after the bundle is copied to ~/.vst3.
    const auto emptyHome = vardextest::makeTemporaryFolder ("fresh-home");
    const auto out = vardextest::makeTemporaryFolder ("fresh-out").getChildFile ("chord.wav");
    juce::String output;
    ASSERT_EQ (vardextest::runProcess ({ "/usr/bin/env", "HOME=" + emptyHome.getFullPathName(), VARDEX_RENDER_PATH,
                                         "--plugin", VARDEX_VST3_PATH, "--notes", "48,55,60,64", "--seconds", "1.5",
                                         "--out", out.getFullPathName() }, output), 0) << output;

    const auto audio = readWav (out);
    ASSERT_GT (audio.getNumSamples(), 0);
    EXPECT_GT (audio.getRMSLevel (0, 0, audio.getNumSamples() / 2), 0.01f) << "a chord must be audible";
    EXPECT_FALSE (emptyHome.getChildFile (".config/CalvetVST/Vardex/Expansions").exists())
        << "the plug-in does not invent a content folder";
}

TEST (OfflineLoadRender, LargeWavetablesPlayFromTheFirstBlock)
{
    const auto content = vardextest::installFactoryContent();
    ASSERT_TRUE (content.isDirectory());
    const auto table = content.getChildFile ("Expansions/Factory/Wavetables/Test Large 256.wt");
    writeWavetable (table, 256);

    // A state whose two oscillators play the 256-frame table.
    const auto folder = vardextest::makeTemporaryFolder ("large-table");
    const auto stateFile = folder.getChildFile ("state.bin");
    {
        VardexAudioProcessor processor;
        for (auto* id : { "o1Tab", "o2Tab" })
        {
            auto* wave = processor.getPluginState().getWavetable (id);
            ASSERT_NE (wave, nullptr);
            wave->loadFromFile (table, false);
            ASSERT_EQ (wave->getNumFrames(), 256);
        }
        ASSERT_TRUE (vardextest::writeStateFile (processor, stateFile));
    }

    const auto out = folder.getChildFile ("large.wav");
    juce::String output;
    ASSERT_EQ (vardextest::runProcess ({ VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH, "--state-in",
                                         stateFile.getFullPathName(), "--notes", "60", "--seconds", "0.5",
                                         "--block", "256", "--out", out.getFullPathName() }, output), 0) << output;

    const auto audio = readWav (out);
    ASSERT_GT (audio.getNumSamples(), 4096);
    // The first blocks after the note-on already carry the patch.
    EXPECT_GT (audio.getRMSLevel (0, 256, 2048), 1.0e-3f);
}

} // namespace OfflineLoadRenderTests
