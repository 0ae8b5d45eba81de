// A factory preset whose files cannot be read to their end, loaded through the built VST3 as a
// DAW loads it (vardex-render): its impulse response, its LFO shape and a wavetable frame each
// give a read error or are cut short just after the host opened them. The preset loads, the
// plug-in plays and the host goes on. The reads are failed by support/ReadFaults.c, preloaded
// into the host; a reader that waits for the missing bytes ends the host there (abort), so the
// run fails at once instead of hanging.
#include "support/AudioFixtures.h"
#include "support/TestEnvironment.h"
#include <gtest/gtest.h>
#include <cmath>

namespace FailingReadsRenderTests
{
TEST (FailingReadsRender, APresetWhoseFilesCannotBeReadToTheEndLoadsAndPlays)
{
    const auto home = vardextest::makeTemporaryFolder ("failing-reads-home");
    const auto content = home.getChildFile (".config/CalvetVST/Vardex");
    juce::String output;
    ASSERT_EQ (vardextest::runProcess ({ VARDEX_CONTENT_TOOL_PATH, "install", content.getFullPathName() }, output), 0) << output;

    const auto factory = content.getChildFile ("Expansions/Factory");
    const auto preset = factory.getChildFile ("Presets/BASS/Grind Bass.vardexPreset");
    ASSERT_TRUE (preset.existsAsFile());

    struct Case { const char* file; const char* fault; };
    const Case cases[] = {
        { "Impulse Responses/Cathedral.wav", "error:4" },
        { "Impulse Responses/Cathedral.wav", "cut:20" },
        { "LFOs/CLEAN-SINE.wav", "error:36" },
        { "LFOs/CLEAN-SINE.wav", "cut:0" },
        { "Wavetables/Basic Analog.wt/Basic Analog 1.wav", "error:12" },
        { "Wavetables/Basic Analog.wt/Basic Analog 1.wav", "cut:8" },
    };

    for (const auto& c : cases)
    {
        const auto file = factory.getChildFile (c.file);
        juce::MemoryBlock intact;
        ASSERT_TRUE (file.loadFileAsData (intact)) << c.file;

        const auto label = juce::String (c.file) + " (" + c.fault + ")";
        const auto out = home.getChildFile ("render.wav");
        out.deleteFile();
        const juce::StringArray command { "/usr/bin/env", "HOME=" + home.getFullPathName(),
                                          juce::String ("LD_PRELOAD=") + VARDEX_READ_FAULTS_PATH,
                                          "VARDEX_READ_FAULT=" + juce::String (c.fault) + ":" + file.getFullPathName(),
                                          VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH, "--preset", preset.getFullPathName(),
                                          "--notes", "36,43", "--seconds", "1", "--out", out.getFullPathName() };
        // The limit only keeps a hang from stopping the whole run; a reader that waits for
        // bytes ends the host long before it.
        const int exitCode = vardextest::runProcess (command, output, 300000);
        EXPECT_EQ (exitCode, 0) << label << "\n" << output;

        const auto audio = vardextest::readWav (out);
        ASSERT_GT (audio.getNumSamples(), 0) << label;
        EXPECT_TRUE (vardextest::allFinite (audio)) << label;
        EXPECT_GT (audio.getRMSLevel (0, 0, audio.getNumSamples()), 1.0e-3f) << label << ": the preset plays";

        ASSERT_TRUE (file.replaceWithData (intact.getData(), intact.getSize())) << c.file;
    }
    home.deleteRecursively();
}
} // namespace FailingReadsRenderTests
