// The main job installs the Factory pack into the user's content folder: it must make
// a complete folder the plug-in accepts, and never replace what the user already has.
#include <gtest/gtest.h>
#include "support/TestEnvironment.h"

TEST (ContentInstall, MakesAnAcceptedContentFolderAndKeepsTheUsersFiles)
{
    auto folder = vardextest::makeTemporaryFolder ("install").getChildFile ("Vardex");
    juce::String output;
    ASSERT_EQ (vardextest::runProcess ({ VARDEX_CONTENT_TOOL_PATH, "install", folder.getFullPathName() }, output), 0) << output;

    EXPECT_TRUE (folder.getChildFile ("Settings.txt").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("Expansions/Factory/Wavetables/Basic Analog.wt").isDirectory());
    EXPECT_TRUE (folder.getChildFile ("Expansions/Factory/LFOs/CLEAN-SINE.wav").existsAsFile());
    for (auto category : { "BASS", "LEAD", "PAD", "PLUCK" })
        EXPECT_GE (folder.getChildFile ("Expansions/Factory/Presets").getChildFile (category)
                       .getNumberOfChildFiles (juce::File::findFiles, "*.vardexPreset"), 2) << category;

    auto preset = folder.getChildFile ("Expansions/Factory/Presets/PAD/Wide Unison Pad.vardexPreset");
    auto settings = folder.getChildFile ("Settings.txt");
    ASSERT_TRUE (preset.replaceWithText ("the user's own edit"));
    ASSERT_TRUE (settings.replaceWithText ("<Settings SkinName=\"Mine\"/>"));

    ASSERT_EQ (vardextest::runProcess ({ VARDEX_CONTENT_TOOL_PATH, "install", folder.getFullPathName() }, output), 0) << output;
    EXPECT_EQ (preset.loadFileAsString(), "the user's own edit");
    EXPECT_EQ (settings.loadFileAsString(), "<Settings SkinName=\"Mine\"/>");
    EXPECT_TRUE (output.contains ("0 files written")) << output;
}
