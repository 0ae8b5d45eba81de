// The plug-in, its tools and the test program on a machine so busy that a woken thread stays
// unscheduled for 700 ms: a preloaded library holds every thread but the main one back that
// long after each timed wait. A pool that gives its threads half a second to end and then
// kills them aborts the process ("killing thread by force", then "exception not rethrown");
// waiting for them to end only takes longer.
#include <gtest/gtest.h>
#include "support/TestEnvironment.h"
#include <functional>

namespace LateWakeupsTests
{
namespace
{
struct LateCase
{
    const char* name;
    std::function<juce::StringArray()> command;
    bool needsDisplay = false;
};

void PrintTo (const LateCase& c, std::ostream* os)
{
    *os << c.name;
}

juce::File factoryPreset()
{
    return vardextest::installFactoryContent().getChildFile ("Expansions/Factory/Presets/PAD")
               .findChildFiles (juce::File::findFiles, false, "*.vardexPreset").getFirst();
}

juce::String thisProgram()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
}

class LateWakeups : public ::testing::TestWithParam<LateCase>
{
};

TEST_P (LateWakeups, NothingIsKilledAndEveryRunEndsWell)
{
    const auto& c = GetParam();
    const auto program = c.command();
    ASSERT_FALSE (program.isEmpty());
    // A sanitized build's runtime insists on being loaded first; the preloaded library only
    // wraps two functions and leaves it in charge of everything else.
    const auto sanitizerOptions = juce::SystemStats::getEnvironmentVariable ("ASAN_OPTIONS", {});
    juce::StringArray command { "/usr/bin/env", juce::String ("LD_PRELOAD=") + VARDEX_LATE_WAKEUPS_PATH,
                                "ASAN_OPTIONS=" + sanitizerOptions + (sanitizerOptions.isEmpty() ? "" : ":")
                                    + "verify_asan_link_order=0" };
    command.addArray (program);
    bool onVirtualServer = false;
    if (c.needsDisplay)
        command = vardextest::withDisplay (command, onVirtualServer);

    juce::String output;
    const int exitCode = vardextest::runProcess (command, output, 600000);
    EXPECT_EQ (exitCode, 0) << command.joinIntoString (" ") << "\n" << output;
    EXPECT_FALSE (output.contains ("killing thread by force")) << output;
}

INSTANTIATE_TEST_SUITE_P (
    Runs, LateWakeups,
    ::testing::Values (
        LateCase { "render", []
        {
            const auto preset = factoryPreset();
            if (! preset.existsAsFile())
                return juce::StringArray();
            return juce::StringArray { VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH, "--preset", preset.getFullPathName(),
                                       "--notes", "48,60,64,67", "--seconds", "1",
                                       "--out", vardextest::makeTemporaryFolder ("late").getChildFile ("pad.wav").getFullPathName() };
        } },
        LateCase { "contentInstall", []
        {
            return juce::StringArray { VARDEX_CONTENT_TOOL_PATH, "install",
                                       vardextest::makeTemporaryFolder ("late").getChildFile ("Vardex").getFullPathName() };
        } },
        LateCase { "stressStateLoad", []
        {
            const auto presets = factoryPreset().getParentDirectory();
            return juce::StringArray { VARDEX_STRESS_PATH, "--plugin", VARDEX_VST3_PATH, "--scenario", "state-load",
                                       "--seconds", "2", "--states", presets.getFullPathName() };
        } },
        LateCase { "stressEditor", []
        {
            return juce::StringArray { VARDEX_STRESS_PATH, "--plugin", VARDEX_VST3_PATH, "--scenario", "editor",
                                       "--seconds", "2" };
        }, true },
        // In-process: a processor, a sample source and the pack page's worker torn down while
        // they load, and the pool's own stops.
        LateCase { "inProcess", []
        {
            return juce::StringArray { thisProgram(),
                                       "--gtest_filter=JobPool.*:StoppingWorkers.*:"
                                       "PackPage.ClosingThePageDuringAJobStopsItPromptlyAndLeavesNoPartialArchive" };
        } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
} // namespace LateWakeupsTests
