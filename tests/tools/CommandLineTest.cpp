// The command-line conventions of the project's four tools: "--help" prints the usage and
// exits 0, the docs carry that text verbatim, and an argument a tool cannot use gives one
// line naming it and pointing to "--help", exit status 2.
#include "support/TestEnvironment.h"
#include <gtest/gtest.h>

namespace
{
struct Tool
{
    const char* name;
    const char* path;
};

// The cases further down pick their tool by index, so a new tool belongs at the end: tools[3] has
// to stay vardex-content.
const Tool tools[] = {
    { "vardex-render", VARDEX_RENDER_PATH },
    { "vardex-stress", VARDEX_STRESS_PATH },
    { "vardex-snapshot", VARDEX_SNAPSHOT_PATH },
    { "vardex-content", VARDEX_CONTENT_TOOL_PATH },
};

// Line ends become "\n" so that a checkout with "\r\n" still matches the tools' output. A file
// that cannot be read gives an empty string, which fails the contains checks.
juce::String readDoc (const char* relativePath)
{
    return juce::File (VARDEX_SOURCE_DIR).getChildFile (relativePath).loadFileAsString().replace ("\r\n", "\n");
}

TEST (CommandLine, HelpPrintsTheUsageThatTheDocsCarry)
{
    const auto readme = readDoc ("README.md");
    const auto architecture = readDoc ("docs/ARCHITECTURE.md");
    for (const auto& tool : tools)
    {
        juce::String output;
        EXPECT_EQ (vardextest::runProcess ({ tool.path, "--help" }, output), 0) << tool.name;
        EXPECT_TRUE (output.startsWith (juce::String ("usage: ") + tool.name)) << output;
        EXPECT_TRUE (output.contains ("--help")) << output;
        // The closing fence follows the output directly, so the usage must end with its own line
        // break to match a block in the docs. A changed option text therefore fails here until
        // both documents carry it.
        const auto block = "```text\n" + output + "```";
        EXPECT_TRUE (readme.contains (block)) << tool.name << "'s usage is not in the README as it prints it:\n" << output;
        EXPECT_TRUE (architecture.contains (block)) << tool.name << "'s usage is not in docs/ARCHITECTURE.md as it prints it:\n" << output;
    }

    // With nothing to do, the render host says how to use it.
    juce::String bare, help;
    EXPECT_EQ (vardextest::runProcess ({ VARDEX_RENDER_PATH }, bare), 0);
    // The loop above has already checked this exit code, so only the text matters here.
    vardextest::runProcess ({ VARDEX_RENDER_PATH, "--help" }, help);
    EXPECT_EQ (bare, help);
}

TEST (CommandLine, AWrongArgumentGivesOneLineNamingItAndStatusTwo)
{
    struct Case
    {
        const Tool& tool;
        juce::StringArray args;
        const char* named; // what the line must name
    };
    // Each row gives the tool, its arguments and the text its error line must contain. Some rows
    // fail on a combination: "--seconds 2 --warmup 3" has two readable numbers, yet the warm-up
    // must be the one named. The last row passes no arguments at all, which vardex-content must
    // reject, unlike vardex-render.
    const Case cases[] = {
        { tools[0], { "--no-such-option" }, "--no-such-option" },
        { tools[0], { "--seconds", "soon" }, "--seconds" },
        { tools[0], { "--seconds", "2", "--warmup", "3" }, "--warmup" },
        { tools[0], { "--notes" }, "--notes" },
        { tools[1], { "--no-such-option" }, "--no-such-option" },
        { tools[1], { "--scenario", "realtime", "--automate", "7-3" }, "--automate" },
        { tools[1], { "--scenario", "silence", "--editor-open" }, "--editor-open" },
        { tools[1], { "--scenario", "realtime", "--warmup", "-1" }, "--warmup" },
        { tools[2], { "--no-such-option" }, "--no-such-option" },
        { tools[2], { "--out", "x.png", "--size", "3x3" }, "3x3" },
        { tools[3], { "--no-such-option" }, "--no-such-option" },
        { tools[3], { "install" }, "install" },
        { tools[3], {}, "command" },
    };
    for (const auto& c : cases)
    {
        juce::StringArray command { c.tool.path };
        command.addArray (c.args);
        juce::String output;
        EXPECT_EQ (vardextest::runProcess (command, output), 2) << command.joinIntoString (" ") << "\n" << output;
        // The trim removes the final line break, so one that is still there means a second line
        // was printed.
        const auto line = output.trim();
        EXPECT_FALSE (line.containsAnyOf ("\r\n")) << "more than one line:\n" << output;
        // For tools[3] with "install", the line has to start with "vardex-content: ", name
        // "install" and contain "vardex-content --help".
        EXPECT_TRUE (line.startsWith (juce::String (c.tool.name) + ": ")) << output;
        EXPECT_TRUE (line.contains (c.named)) << output;
        EXPECT_TRUE (line.contains (juce::String (c.tool.name) + " --help")) << output;
    }
}
} // namespace
