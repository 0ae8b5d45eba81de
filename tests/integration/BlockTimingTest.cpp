// What the host tools report about the audio thread: blockMs (median, p99 and max thread
// CPU time of the processBlock calls, over the blocks after the warm-up) and the heap
// allocations made inside processBlock.
#include "support/TestEnvironment.h"
#include <gtest/gtest.h>

namespace
{
juce::var runForJson (const juce::StringArray& args, juce::String& output)
{
    const int exitCode = vardextest::runProcess (args, output, 300000);
    EXPECT_EQ (exitCode, 0) << args.joinIntoString (" ") << "\n" << output;
    auto lines = juce::StringArray::fromLines (output.trim());
    juce::var json;
    for (int i = lines.size(); --i >= 0 && ! json.isObject();)
        if (lines[i].trimStart().startsWith ("{"))
            json = juce::JSON::parse (lines.joinIntoString ("\n", i));
    return json;
}

void expectOrderedTimes (const juce::var& blockMs, const juce::String& output)
{
    ASSERT_TRUE (blockMs.isObject()) << output;
    const double median = blockMs["median"], p99 = blockMs["p99"], max = blockMs["max"];
    EXPECT_GT (median, 0.0) << output;
    EXPECT_LE (median, p99) << output;
    EXPECT_LE (p99, max) << output;
    // A block of 256 samples at 48 kHz lasts 5.3 ms; nothing here comes near a second.
    EXPECT_LT (max, 1000.0) << output;
}

TEST (BlockTiming, RenderReportsTheBlocksAfterTheWarmUp)
{
    ASSERT_TRUE (vardextest::installFactoryContent().getChildFile ("Settings.txt").existsAsFile());
    struct Case { const char* warmup; int blocks; };
    // 2 s in 256-sample blocks at 48 kHz: 375 blocks; those starting at 1 s or later: 187.
    for (const auto& c : { Case { "0", 375 }, Case { "1", 187 } })
    {
        juce::String output;
        const auto json = runForJson ({ VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH, "--notes", "48,55,60,64",
                                        "--seconds", "2", "--block", "256", "--json", "--warmup", c.warmup },
                                      output);
        ASSERT_TRUE (json.isObject()) << output;
        expectOrderedTimes (json["blockMs"], output);
        EXPECT_EQ ((int) json["blockMs"]["blocks"], c.blocks) << output;
        EXPECT_EQ ((double) json["warmup"], juce::String (c.warmup).getDoubleValue()) << output;
        EXPECT_EQ ((int) json["audioThreadAllocations"], 0) << output;
        EXPECT_FALSE (json.hasProperty ("firstAllocationStack")) << output;
        // The watching is live: JUCE's VST3 hosting allocates on its own side of the call
        // in the first blocks.
        if (c.blocks == 375 && (bool) json["allocationsWatched"])
        {
            EXPECT_GT ((int) json["hostAllocations"], 0) << output;
        }
    }
}

TEST (BlockTiming, StressReportsTheBlocksAfterTheWarmUpOfEachRun)
{
    // One patch, 1 s of audio in 256-sample blocks: 188 blocks; from 0.5 s on: 94.
    juce::String output;
    const auto json = runForJson ({ VARDEX_STRESS_PATH, "--plugin", VARDEX_VST3_PATH, "--scenario", "realtime",
                                    "--seconds", "1", "--warmup", "0.5" },
                                  output);
    ASSERT_TRUE (json.isObject()) << output;
    expectOrderedTimes (json["blockMs"], output);
    EXPECT_EQ ((int) json["blocks"], 188) << output;
    EXPECT_EQ ((int) json["blockMs"]["blocks"], 94) << output;
    EXPECT_EQ ((int) json["audioThreadAllocations"], 0) << output;
    EXPECT_TRUE (json.hasProperty ("audioThreadLongestLockWaitMs")) << output;
}
} // namespace
