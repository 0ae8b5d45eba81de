// The main job installs the Factory pack into the user's content folder: it must make
// a complete folder the plug-in accepts, and never replace what the user already has.
#include <gtest/gtest.h>
#include "support/TestEnvironment.h"
#include "content/library/SettingsFiles.h"
#include "content/library/SkinColours.h"

TEST (ContentInstall, MakesAnAcceptedContentFolderAndKeepsTheUsersFiles)
{
    auto folder = vardextest::makeTemporaryFolder ("install").getChildFile ("Vardex");
    juce::String output;
    ASSERT_EQ (vardextest::runProcess ({ VARDEX_CONTENT_TOOL_PATH, "install", folder.getFullPathName() }, output), 0) << output;

    EXPECT_TRUE (folder.getChildFile ("Settings.txt").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("Expansions/Factory/Wavetables/Basic Analog.wt").isDirectory());
    EXPECT_TRUE (folder.getChildFile ("Expansions/Factory/LFOs/CLEAN-SINE.wav").existsAsFile());
    // The pack's tile: the "Expansions" page shows <pack>/<pack>.png.
    const auto tile = folder.getChildFile ("Expansions/Factory/Factory.png");
    EXPECT_EQ (juce::ImageFileFormat::loadFrom (tile).getBounds(), juce::Rectangle<int> (0, 0, 168, 168));
    for (auto category : { "BASS", "LEAD", "PAD", "PLUCK" })
        EXPECT_GE (folder.getChildFile ("Expansions/Factory/Presets").getChildFile (category)
                       .getNumberOfChildFiles (juce::File::findFiles, "*.vardexPreset"), 2) << category;

    // The convolution reverb's menu lists the pack's responses.
    const auto responses = folder.getChildFile ("Expansions/Factory/Impulse Responses");
    for (auto name : { "Cathedral", "Room", "Hall", "Plate" })
        EXPECT_TRUE (responses.getChildFile (juce::String (name) + ".wav").existsAsFile()) << name;

    auto preset = folder.getChildFile ("Expansions/Factory/Presets/PAD/Wide Unison Pad.vardexPreset");
    auto settings = folder.getChildFile ("Settings.txt");
    ASSERT_TRUE (preset.replaceWithText ("the user's own edit"));
    ASSERT_TRUE (settings.replaceWithText ("<Settings SkinName=\"Mine\"/>"));
    ASSERT_TRUE (tile.replaceWithText ("the user's own tile"));
    // A response the user dropped there, and one of the factory's that the user replaced.
    const auto dropped = responses.getChildFile ("My Garage.wav"), room = responses.getChildFile ("Room.wav");
    ASSERT_TRUE (dropped.replaceWithText ("the user's own response"));
    ASSERT_TRUE (room.replaceWithText ("the user's own room"));

    ASSERT_EQ (vardextest::runProcess ({ VARDEX_CONTENT_TOOL_PATH, "install", folder.getFullPathName() }, output), 0) << output;
    EXPECT_EQ (preset.loadFileAsString(), "the user's own edit");
    EXPECT_EQ (settings.loadFileAsString(), "<Settings SkinName=\"Mine\"/>");
    EXPECT_EQ (tile.loadFileAsString(), "the user's own tile");
    EXPECT_EQ (dropped.loadFileAsString(), "the user's own response");
    EXPECT_EQ (room.loadFileAsString(), "the user's own room");
    EXPECT_TRUE (output.contains ("0 files written")) << output;
}

// A new content folder opens on the skin the tool draws: the default settings name a skin
// folder that exists on a case-sensitive file system, with its pictures and its colours (an
// unresolved skin falls back to built-in colours whose green clashes with the red pictures).
TEST (ContentInstall, DefaultSettingsNameTheInstalledSkinWithItsColours)
{
    auto folder = vardextest::makeTemporaryFolder ("install-skin").getChildFile ("Vardex");
    juce::String output;
    ASSERT_EQ (vardextest::runProcess ({ VARDEX_CONTENT_TOOL_PATH, "install", folder.getFullPathName() }, output), 0) << output;

    const auto settings = SettingsFiles::loadXmlFile (folder.getChildFile ("Settings.txt"));
    ASSERT_NE (settings, nullptr);
    const auto skinPath = settings->getStringAttribute ("SkinPath");
    const auto skin = SettingsFiles::resolveSkinFolder (folder, skinPath);
    ASSERT_TRUE (skin.isDirectory()) << skinPath;
    EXPECT_EQ (settings->getStringAttribute ("SkinName"), skin.getFileName());
    EXPECT_TRUE (skin.getChildFile ("HD/Background/Background.png").existsAsFile());
    EXPECT_TRUE (skin.getChildFile ("SD/Background/Background.png").existsAsFile());

    const auto colours = SkinColours::fromXml (SettingsFiles::loadXmlFile (SettingsFiles::skinSettingsFile (folder, skinPath)).get());
    EXPECT_NE (colours.main, juce::Colour (SkinColours::fallbackMain));
    // The accent is a warm red: red well above green and blue.
    EXPECT_GT (colours.main.getRed(), colours.main.getGreen() + 64);
    EXPECT_GT (colours.main.getRed(), colours.main.getBlue() + 64);

    // A user who changed the skin's colours keeps them on the next install.
    const auto colourFile = skin.getChildFile ("Skin Settings.txt");
    ASSERT_TRUE (colourFile.replaceWithText ("<SkinSettings Colour=\"ff00ff00\"/>"));
    ASSERT_EQ (vardextest::runProcess ({ VARDEX_CONTENT_TOOL_PATH, "install", folder.getFullPathName() }, output), 0) << output;
    EXPECT_EQ (colourFile.loadFileAsString(), "<SkinSettings Colour=\"ff00ff00\"/>");
}
