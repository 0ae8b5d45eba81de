#include <gtest/gtest.h>
#include "gui/frame/SkinImages.h"
#include "support/TestEnvironment.h"
#include <functional>

namespace
{
/** Writes a small PNG whose width tells the test which file it came from. */
void writeImage (const juce::File& file, int width)
{
    file.getParentDirectory().createDirectory();
    juce::Image image (juce::Image::ARGB, width, 3, true);
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

/** A sound-pack root with skins made of tiny marked images. */
struct SkinTree
{
    juce::File root = vardextest::makeTemporaryFolder ("skins");
    juce::File expansions = root.getChildFile ("Expansions");

    /** A skin resolution folder with one background, one button row and one knob strip,
        each marked by width. */
    void makeResolution (const juce::String& skin, const juce::String& resolution, int mark,
                         bool withButtons = true)
    {
        const auto base = expansions.getChildFile (skin).getChildFile (resolution);
        writeImage (base.getChildFile ("Background/Background.png"), mark);
        if (withButtons)
            writeImage (base.getChildFile ("Buttons/03-Sub-Osc-On.png"), mark);
        writeImage (base.getChildFile ("Knobs/Big Knob Left.png"), mark);
        writeImage (base.getChildFile ("Knobs/Small Knob Left.png"), mark);
        writeImage (base.getChildFile ("Knobs/Small Knob Right.png"), mark + 1);
        writeImage (base.getChildFile ("Other Elements/LED STRIP.png"), mark);
    }
};

int widthOf (const juce::Image& image) { return image.isValid() ? image.getWidth() : 0; }
} // namespace

TEST (SkinImages, ChosenSkinAndItsFallbacks)
{
    SkinTree tree;
    tree.makeResolution ("Factory/Skins/01 Light", "HD", 10);
    tree.makeResolution ("Factory/Skins/01 Light", "SD", 11);
    tree.makeResolution ("Mine/Skins/Dark", "HD", 20, false);   // no "Buttons" folder
    tree.makeResolution ("Mine/Skins/Dark", "SD", 21);

    struct Case
    {
        const char* what;
        juce::String skinPath;
        bool highDensity;
        int background, button, knob;
    };
    const Case cases[] = {
        { "the skin's own SD folder", "Mine/Skins/Dark", false, 21, 21, 21 },
        { "backslash separators as saved on Windows", "Mine\\Skins\\Dark", false, 21, 21, 21 },
        { "buttons from the fallback skin, the rest its own", "Mine/Skins/Dark", true, 20, 10, 20 },
        { "a missing skin: the first factory skin, HD", "Mine/Skins/Gone", false, 10, 10, 10 },
        { "a path that already ends in HD", "Mine/Skins/Dark/HD", true, 10, 10, 10 },
        // The skin path comes from the settings file: it never leaves the sound-pack root.
        { "a path that climbs out", "../../Mine/Skins/Dark", false, 10, 10, 10 },
        { "an absolute path", tree.expansions.getChildFile ("Mine/Skins/Dark").getFullPathName(), false, 10, 10, 10 },
        { "no skin chosen", "", false, 10, 10, 10 },
    };

    for (const auto& c : cases)
    {
        const auto images = SkinImages::load (SkinImages::resolve (tree.expansions, c.skinPath, c.highDensity));
        EXPECT_EQ (widthOf (images.background), c.background) << c.what;
        EXPECT_EQ (widthOf (images.buttons.at ("subOnButton").off), c.button) << c.what;
        EXPECT_EQ (widthOf (images.strips.at (SkinImages::Strip::bigLeft)), c.knob) << c.what;
        EXPECT_FALSE (images.buttons.at ("subOnButton").hover.isValid()) << c.what;   // never mixed in
    }
}

TEST (SkinImages, OnlyTheBackgroundIsTakenFileByFileFromTheFallback)
{
    SkinTree tree;
    tree.makeResolution ("Factory/Skins/01 Light", "HD", 10);
    const auto mine = tree.expansions.getChildFile ("Mine/Skins/Bare/HD");
    writeImage (mine.getChildFile ("Knobs/Big Knob Left.png"), 30);
    mine.getChildFile ("Background").createDirectory();
    mine.getChildFile ("Buttons").createDirectory();
    mine.getChildFile ("Other Elements").createDirectory();

    const auto images = SkinImages::load (SkinImages::resolve (tree.expansions, "Mine/Skins/Bare", true));
    EXPECT_EQ (widthOf (images.background), 10);
    EXPECT_EQ (widthOf (images.strips.at (SkinImages::Strip::bigLeft)), 30);
    EXPECT_FALSE (images.strips.at (SkinImages::Strip::smallLeft).isValid());
    EXPECT_FALSE (images.buttons.at ("subOnButton").off.isValid());
    EXPECT_FALSE (images.strips.at (SkinImages::Strip::meter).isValid());
}

TEST (SkinImages, OneStripPerSizeReplacesBothSides)
{
    SkinTree tree;
    tree.makeResolution ("Factory/Skins/01 Light", "HD", 10);
    writeImage (tree.expansions.getChildFile ("Factory/Skins/01 Light/HD/Knobs/Small Knob.png"), 40);

    const auto images = SkinImages::load (SkinImages::resolve (tree.expansions, "Factory/Skins/01 Light", true));
    EXPECT_EQ (widthOf (images.strips.at (SkinImages::Strip::smallLeft)), 40);
    EXPECT_EQ (widthOf (images.strips.at (SkinImages::Strip::smallRight)), 40);
    EXPECT_EQ (widthOf (images.strips.at (SkinImages::Strip::bigLeft)), 10);
}

TEST (SkinImages, ButtonFileNamesAsSkinsShipThem)
{
    const auto& table = SkinImages::buttonTable();
    EXPECT_EQ (table.size(), 39u);

    const auto row = std::find_if (table.begin(), table.end(),
                                   [] (const auto& r) { return juce::String (r.target) == "oscBNextWavetableButton"; });
    ASSERT_NE (row, table.end());
    EXPECT_STREQ (row->hover, "40_OSC1_NXT - HOVER.png");

    // The hidden "Expansions" page has no tab button image.
    for (const auto& r : table)
        EXPECT_NE (juce::String (r.target), "centreTab4");
}

TEST (SkinImages, KeyboardFolderFallsBackToAFactorySkin)
{
    SkinTree tree;
    writeImage (tree.expansions.getChildFile ("Factory/Skins/01 Light/Keyboard/Background.png"), 50);
    writeImage (tree.expansions.getChildFile ("Factory/Skins/01 Light/Keyboard/Black/Black_1.png"), 51);
    writeImage (tree.expansions.getChildFile ("Mine/Skins/Keys/Keyboard/Background.png"), 60);

    const auto own = SkinImages::load (SkinImages::resolve (tree.expansions, "Mine/Skins/Keys", true));
    EXPECT_EQ (widthOf (own.keyboardBackground), 60);
    EXPECT_FALSE (own.blackKey.isValid());

    const auto fallback = SkinImages::load (SkinImages::resolve (tree.expansions, "Mine/Skins/None", true));
    EXPECT_EQ (widthOf (fallback.keyboardBackground), 50);
    EXPECT_EQ (widthOf (fallback.blackKey), 51);
}

TEST (SkinImages, AMissingSkinFallsBackToTheFirstFactorySkinByName)
{
    // The installed factory skins: "01 Light" complete, "Light Skin" only the keyboard. Folders
    // come back from the file system in no fixed order, so two dozen keyboard-only decoys that sort
    // after it make a lucky pass rare.
    SkinTree tree;
    for (int i = 0; i < 24; ++i)
    {
        const auto decoy = i == 0 ? juce::String ("Light Skin") : "Skin " + juce::String (i);
        writeImage (tree.expansions.getChildFile ("Factory/Skins").getChildFile (decoy).getChildFile ("Keyboard/Background.png"), 70);
    }
    tree.makeResolution ("Factory/Skins/01 Light", "HD", 10);
    writeImage (tree.expansions.getChildFile ("Factory/Skins/01 Light/Keyboard/Background.png"), 50);

    // the settings page's default path names no folder on a case-sensitive file system
    const auto images = SkinImages::load (SkinImages::resolve (tree.expansions, "FACTORY/Skins/Light Skin/HD", true));
    EXPECT_EQ (widthOf (images.background), 10);
    EXPECT_EQ (widthOf (images.strips.at (SkinImages::Strip::bigLeft)), 10);
    EXPECT_EQ (widthOf (images.keyboardBackground), 50);
}

TEST (SkinImages, NoContentFolderGivesEmptyImages)
{
    const auto images = SkinImages::load (SkinImages::resolve (juce::File(), "Factory/Skins/01 Light", true));
    EXPECT_FALSE (images.background.isValid());
    EXPECT_FALSE (images.strips.at (SkinImages::Strip::bigLeft).isValid());
    EXPECT_FALSE (images.keyboardBackground.isValid());
}

// Whether any skin was found (else the editor has nothing to draw and says so), and where a
// missing skin falls back when the factory pack has no skin: to the first skin of the other
// packs, pack and skin by name, its keyboard with it.
TEST (SkinImages, WithNoFactorySkinAMissingSkinFallsBackToAnotherPacksSkin)
{
    struct Case
    {
        const char* what;
        std::function<void (SkinTree&)> make;
        bool found;
        int background, keyboard;
    };
    const auto skinWithKeyboard = [] (SkinTree& t, const juce::String& skin, int mark)
    {
        t.makeResolution (skin, "HD", mark);
        writeImage (t.expansions.getChildFile (skin).getChildFile ("Keyboard/Background.png"), mark + 50);
    };
    const Case cases[] = {
        { "no sound-pack root", [] (SkinTree& t) { t.expansions.deleteRecursively(); }, false, 0, 0 },
        { "packs without skins", [] (SkinTree& t) { t.expansions.getChildFile ("Factory/Presets").createDirectory(); },
          false, 0, 0 },
        { "a keyboard-only factory skin", [] (SkinTree& t)
          { writeImage (t.expansions.getChildFile ("Factory/Skins/Light Skin/Keyboard/Background.png"), 70); },
          false, 0, 70 },
        { "another pack's skins", [skinWithKeyboard] (SkinTree& t)
          {
              skinWithKeyboard (t, "zeta/Skins/Blue", 30);
              skinWithKeyboard (t, "Other/Skins/Red", 20);
              skinWithKeyboard (t, "Other/Skins/amber", 10);
          }, true, 10, 60 },
        { "a factory skin before them", [skinWithKeyboard] (SkinTree& t)
          {
              skinWithKeyboard (t, "Other/Skins/Amber", 10);
              skinWithKeyboard (t, "Factory/Skins/01 Light", 40);
          }, true, 40, 90 },
    };

    for (const auto& c : cases)
    {
        SkinTree tree;
        tree.expansions.createDirectory();
        c.make (tree);
        const auto folders = SkinImages::resolve (tree.expansions, "Mine/Skins/Gone", true);
        EXPECT_EQ (folders.hasSkin(), c.found) << c.what;
        const auto images = SkinImages::load (folders);
        EXPECT_EQ (widthOf (images.background), c.background) << c.what;
        EXPECT_EQ (widthOf (images.keyboardBackground), c.keyboard) << c.what;
    }
}
