// Drives the built VST3 through vardex-stress the way hosts do at their worst. Each
// scenario checks that the output stays finite and bounded and that the state saved
// afterwards loads into a fresh instance unchanged.
#include <gtest/gtest.h>
#include "support/TestEnvironment.h"

namespace HostStressTests
{

namespace
{
struct StressCase
{
    const char* scenario;
    const char* seconds;
    bool opensWindows = false;
    const char* editorOpenings = nullptr;
};

void PrintTo (const StressCase& c, std::ostream* os)
{
    *os << c.scenario;
}

class HostStress : public ::testing::TestWithParam<StressCase>
{
};

TEST_P (HostStress, OutputStaysFiniteAndTheSavedStateLoads)
{
    const auto& c = GetParam();
    // With the project's content the patches make sound: silence would pass every check.
    ASSERT_TRUE (vardextest::installFactoryContent().getChildFile ("Settings.txt").existsAsFile());
    juce::StringArray args { VARDEX_STRESS_PATH, "--plugin", VARDEX_VST3_PATH, "--scenario", c.scenario,
                             "--seconds", c.seconds, "--seed", "7",
                             "--states", juce::String (VARDEX_SOURCE_DIR) + "/fuzz/corpus" };
    if (c.editorOpenings != nullptr)
        args.addArray ({ "--editor-openings", c.editorOpenings });
    bool onVirtualServer = false;
    if (c.opensWindows)
        args = vardextest::withDisplay (args, onVirtualServer);
    juce::String output;
    const int exitCode = vardextest::runProcess (args, output, 300000);
    ASSERT_EQ (exitCode, 0) << args.joinIntoString (" ") << "\n" << output;

    // The figures are the last JSON line (a display server may print after it).
    const auto json = vardextest::lastJsonLine (output);
    ASSERT_TRUE (json.isObject()) << output;
    EXPECT_EQ (json["failures"].size(), 0) << output;
    EXPECT_EQ (json["scenario"].toString(), juce::String (c.scenario));
    if (c.opensWindows)
    {
        EXPECT_GT ((int) json["editorOpenings"], 1) << output;
        if (c.editorOpenings != nullptr)
        {
            EXPECT_EQ ((int) json["editorOpenings"], juce::String (c.editorOpenings).getIntValue()) << output;
            EXPECT_TRUE (json.hasProperty ("heapGrowthBytes")) << output;
        }
        EXPECT_GT ((int) json["audibleBlocks"], 0) << "the level meter never had a level to show\n" << output;
        if (onVirtualServer)
        {
            EXPECT_TRUE ((bool) json["display"]) << output;
            EXPECT_EQ ((int) json["editorsOnDesktop"], (int) json["editorOpenings"]) << output;
        }
    }
}

// Threads race for a fixed time; the silence case renders a minute after the notes end,
// so reverb and delay tails have to reach exact zeros; the editor case opens its windows.
INSTANTIATE_TEST_SUITE_P (Scenarios, HostStress,
                          ::testing::Values (StressCase { "parameters", "3" },
                                             StressCase { "state-load", "3" },
                                             StressCase { "blocks-and-rates", "2" },
                                             StressCase { "silence", "60" },
                                             StressCase { "editor", "3", true, "100" }),
                          [] (const auto& testInfo)
                          {
                              return juce::String (testInfo.param.scenario).removeCharacters ("-").toStdString();
                          });

// Each factory preset restored through the VST3, its editor opened in a window and closed:
// the state saved before equals the state saved after (the window's size aside).
TEST (HostStress, OpeningTheEditorChangesNoFactoryPreset)
{
    const auto presets = vardextest::installFactoryContent().getChildFile ("Expansions/Factory/Presets");
    const int presetCount = presets.findChildFiles (juce::File::findFiles, true, "*.vardexPreset").size();
    ASSERT_GE (presetCount, 24);
    bool onVirtualServer = false;
    const auto args = vardextest::withDisplay ({ VARDEX_STRESS_PATH, "--plugin", VARDEX_VST3_PATH, "--scenario",
                                                 "editor-view", "--states", presets.getFullPathName() },
                                               onVirtualServer);
    juce::String output;
    ASSERT_EQ (vardextest::runProcess (args, output, 300000), 0) << args.joinIntoString (" ") << "\n" << output;
    const auto json = vardextest::lastJsonLine (output);
    ASSERT_TRUE (json.isObject()) << output;
    EXPECT_EQ (json["failures"].size(), 0) << output;
    EXPECT_EQ ((int) json["patchesCompared"], presetCount) << output;
    if (onVirtualServer)
    {
        EXPECT_TRUE ((bool) json["display"]) << output;
    }
}

// The editor opened, resized and closed while the audio thread plays: none of it holds a lock
// the audio thread takes for longer than a block. The tool times every hold of such a lock in
// the holder's own CPU time, which a busy machine does not stretch, and counts it under what
// the host was doing, so the figure names the editor's holds, not the waits a loaded machine
// makes longer. A host restore holds the callback lock for its whole load, as it may: it is
// counted apart, and its being counted shows that the holds are seen at all.
TEST (HostStress, TheEditorHoldsNoLockOfTheAudioThreadForABlock)
{
    const auto content = vardextest::installFactoryContent();
    ASSERT_TRUE (content.getChildFile ("Settings.txt").existsAsFile());
    // The resize stores the window's size for every later editor: the tests after this one
    // find the content folder as it was.
    const auto sizeFile = content.getChildFile ("GUISize.txt");
    const bool hadSizeFile = sizeFile.existsAsFile();
    const auto sizeBefore = sizeFile.loadFileAsString();
    const auto restoreSizeFile = [&]
    {
        if (hadSizeFile)
            sizeFile.replaceWithText (sizeBefore);
        else
            sizeFile.deleteFile();
    };
    // One opening (seed 4 resizes it), then the restore the scenario makes before it reads
    // the heap, with the audio thread playing throughout.
    bool onVirtualServer = false;
    const auto args = vardextest::withDisplay ({ VARDEX_STRESS_PATH, "--plugin", VARDEX_VST3_PATH, "--scenario", "editor",
                                                 "--editor-openings", "1", "--seed", "4",
                                                 "--states", juce::String (VARDEX_SOURCE_DIR) + "/fuzz/corpus" },
                                               onVirtualServer);
    juce::String output;
    const int exitCode = vardextest::runProcess (args, output, 300000);
    restoreSizeFile();
    const auto json = vardextest::lastJsonLine (output);
    ASSERT_TRUE (json.isObject()) << output;
    EXPECT_EQ (exitCode, 0) << output;
    EXPECT_EQ (json["failures"].size(), 0) << output;

    const auto holds = json["lockHolds"];
    ASSERT_TRUE (holds.isObject()) << output;
    // A sanitizer build's runtime owns the mutex functions: nothing is counted there.
    if ((bool) json["allocationsWatched"])
    {
        EXPECT_GT ((int) holds["host restore"]["holds"], 0) << output;
        EXPECT_GT ((double) holds["host restore"]["longestCpuMs"], 0.0) << output;
    }
    const double blockMs = 1000.0 * 256.0 / 48000.0;
    for (auto* activity : { "editor opening", "editor resizing", "editor closing" })
    {
        if (holds.hasProperty (activity))
        {
            EXPECT_LE ((double) holds[activity]["longestCpuMs"], blockMs) << activity << "\n" << output;
        }
    }
    if (onVirtualServer)
    {
        EXPECT_EQ ((int) json["editorResizes"], 1) << output;
    }
}

TEST (HostStress, RefusesBadArguments)
{
    const juce::StringArray cases[] = {
        { VARDEX_STRESS_PATH, "--scenario", "no-such-scenario" },
        { VARDEX_STRESS_PATH, "--scenario", "silence", "--seconds", "-1" },
        { VARDEX_STRESS_PATH, "--scenario" },
        { VARDEX_STRESS_PATH, "--scenario", "editor", "--editor-openings", "0" },
        { VARDEX_STRESS_PATH, "--scenario", "editor", "--editor-openings", "many" },
        { VARDEX_STRESS_PATH, "--scenario", "silence", "--plugin", "/nonexistent/Nothing.vst3" },
    };
    for (const auto& args : cases)
    {
        juce::String output;
        EXPECT_EQ (vardextest::runProcess (args, output), 2) << args.joinIntoString (" ") << "\n" << output;
    }
}
}

} // namespace HostStressTests
