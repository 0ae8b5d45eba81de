// Loads the built VST3 through the host tool, as a DAW does.
#include <gtest/gtest.h>
#include "support/TestEnvironment.h"

namespace
{

juce::var runRenderJson (const juce::StringArray& extraArgs, juce::String& output, int& exitCode)
{
    juce::StringArray args { VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH };
    args.addArray (extraArgs);
    exitCode = vardextest::runProcess (args, output);
    auto lines = juce::StringArray::fromLines (output.trim());
    return juce::JSON::parse (lines[lines.size() - 1]);
}

} // namespace

TEST (VardexRender, LoadsTheVst3AndRendersSilenceWithoutNotes)
{
    juce::String output;
    int exitCode = 0;
    auto json = runRenderJson ({ "--json", "--seconds", "0.5", "--block", "4999" }, output, exitCode);
    ASSERT_EQ (exitCode, 0) << output;
    EXPECT_EQ (json["plugin"].toString(), "Vardex Synth");
    EXPECT_EQ ((int) json["nonFinite"], 0);
    EXPECT_EQ ((double) json["peakLeft"], 0.0);
    EXPECT_EQ ((double) json["peakRight"], 0.0);
}

TEST (VardexRender, StateOutThenInRoundTripsTheBlob)
{
    auto folder = vardextest::makeTemporaryFolder ("render-state");
    auto first = folder.getChildFile ("first.bin");
    auto second = folder.getChildFile ("second.bin");
    juce::String output;
    int exitCode = 0;

    runRenderJson ({ "--seconds", "0.1", "--state-out", first.getFullPathName() }, output, exitCode);
    ASSERT_EQ (exitCode, 0) << output;
    runRenderJson ({ "--seconds", "0.1", "--state-in", first.getFullPathName(), "--state-out", second.getFullPathName() }, output, exitCode);
    ASSERT_EQ (exitCode, 0) << output;

    juce::MemoryBlock a, b;
    ASSERT_TRUE (first.loadFileAsData (a));
    ASSERT_TRUE (second.loadFileAsData (b));
    ASSERT_GT (a.getSize(), 8u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) a.getData(), 4), "VC2!");
    EXPECT_TRUE (a == b);
}

TEST (VardexRender, BadArgumentsAndMissingPluginsExitWithStatusTwo)
{
    const juce::StringArray cases[] = {
        { VARDEX_RENDER_PATH, "--block", "0" },
        { VARDEX_RENDER_PATH, "--block", "16385" },
        { VARDEX_RENDER_PATH, "--sample-rate", "fast" },
        { VARDEX_RENDER_PATH, "--notes", "60,x" },
        { VARDEX_RENDER_PATH, "--param", "noequals" },
        { VARDEX_RENDER_PATH, "--no-such-option" },
        { VARDEX_RENDER_PATH, "--plugin", "/nonexistent/Thing.vst3" },
        { VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH, "--param", "noSuchParameter=1" },
        { VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH, "--state-in", "/nonexistent/state.bin" },
    };

    for (auto& args : cases)
    {
        juce::String output;
        EXPECT_EQ (vardextest::runProcess (args, output), 2) << args.joinIntoString (" ") << "\n" << output;
        EXPECT_TRUE (output.startsWith ("vardex-render: ")) << output;
        EXPECT_EQ (juce::StringArray::fromLines (output.trim()).size(), 1) << output;
    }
}
