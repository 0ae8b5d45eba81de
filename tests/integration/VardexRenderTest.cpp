// Loads the built VST3 through the host tool, as a DAW does.
#include <gtest/gtest.h>
#include "support/TestEnvironment.h"
#include <sys/stat.h>

namespace
{

// Runs the render tool on the built VST3 and hands back its exit code and whole output through the
// references. The return value is the last line parsed as JSON, so anything printed before it is
// ignored. Output that is empty or not JSON yields a void var rather than an error, so callers
// assert on exitCode first.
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
    // Compared exactly, with no tolerance: a single sample of residual noise or offset fails. A
    // missing key would also convert to 0, so the plug-in name checked above is what shows that a
    // report was parsed.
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

    // Without --json the returned var means nothing and is dropped; the exit code and the state
    // file carry the result.
    runRenderJson ({ "--seconds", "0.1", "--state-out", first.getFullPathName() }, output, exitCode);
    ASSERT_EQ (exitCode, 0) << output;
    // A new process, so the second blob can match the first only through the file passed to
    // --state-in.
    runRenderJson ({ "--seconds", "0.1", "--state-in", first.getFullPathName(), "--state-out", second.getFullPathName() }, output, exitCode);
    ASSERT_EQ (exitCode, 0) << output;

    juce::MemoryBlock a, b;
    ASSERT_TRUE (first.loadFileAsData (a));
    ASSERT_TRUE (second.loadFileAsData (b));
    // Stops the test before four bytes are read from a shorter blob, and keeps two empty files
    // from passing as equal.
    ASSERT_GT (a.getSize(), 8u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) a.getData(), 4), "VC2!");
    EXPECT_TRUE (a == b);
}

TEST (VardexRender, BadArgumentsAndMissingPluginsExitWithStatusTwo)
{
    // Each row is a complete command line. The last two name the real VST3, so what must fail
    // there is the parameter or the state file, not the plug-in path.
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
        // The prefixed message must be the only line printed.
        EXPECT_EQ (juce::StringArray::fromLines (output.trim()).size(), 1) << output;
    }
}

// A render that cannot be written out whole (here a file-size limit stands for a full disk)
// fails with status 2 and leaves the previous file as it was; a pipe named as the output or
// state file is refused and stays a pipe.
TEST (VardexRender, OutputThatCannotBeWrittenWholeIsAnErrorAndReplacesNothing)
{
    const auto folder = vardextest::makeTemporaryFolder ("render-out");
    const auto wav = folder.getChildFile ("take.wav");
    wav.replaceWithText ("previous take");

    juce::String output;
    // An ignored signal stays ignored across exec, so crossing the limit makes the write fail
    // instead of killing the tool. After -c and the script, sh takes the next argument as $0 and
    // the rest as $@, which passes paths with spaces intact. A limit of 64 is 32 KiB where sh
    // counts 512-byte blocks.
    const juce::String command = "trap '' XFSZ; ulimit -f 64; exec \"$0\" \"$@\"";
    const int status = vardextest::runProcess ({ "/bin/sh", "-c", command, VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH,
                                                 "--notes", "60", "--seconds", "2", "--out", wav.getFullPathName() }, output);
    EXPECT_EQ (status, 2) << output;
    EXPECT_TRUE (output.contains ("cannot write " + wav.getFullPathName())) << output;
    EXPECT_EQ (wav.loadFileAsString(), "previous take");

    const auto pipe = folder.getChildFile ("pipe");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    for (const char* option : { "--out", "--state-out" })
    {
        // A plain open of a pipe for writing blocks until a reader appears, and none does here, so
        // the tool has to refuse it before that.
        EXPECT_EQ (vardextest::runProcess ({ VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH, "--seconds", "0.1",
                                             option, pipe.getFullPathName() }, output, 60000), 2) << option << ": " << output;
        EXPECT_TRUE (output.contains ("not a regular file")) << option << ": " << output;
        struct stat info {};
        // Checks the type as well as existence, since a file renamed over the pipe would leave the
        // path in place.
        EXPECT_TRUE (::stat (pipe.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode)) << option;
    }
}
