#include <gtest/gtest.h>
#include "gui/frame/SkinImages.h"
#include "gui/frame/PictureDecoder.h"
#include "support/FolderWatch.h"
#include "support/PictureFixtures.h"
#include "support/ReadFaults.h"
#include "support/TestEnvironment.h"
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <set>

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

/** The PNG of a blank picture of this size. */
juce::MemoryBlock pngOf (int width, int height)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (juce::Image (juce::Image::ARGB, width, height, true), out);
    return out.getMemoryBlock();
}

/** Writes over the file where it is (the same inode, so a ReadFault armed on it still counts),
    without waiting for the disk as JUCE's file stream does. */
void overwrite (const juce::File& file, const juce::MemoryBlock& data)
{
    file.getParentDirectory().createDirectory();
    std::unique_ptr<std::FILE, int (*) (std::FILE*)> out (std::fopen (file.getFullPathName().toRawUTF8(), "wb"), &std::fclose);
    ASSERT_NE (out, nullptr) << file.getFullPathName();
    ASSERT_EQ (std::fwrite (data.getData(), 1, data.getSize(), out.get()), data.getSize()) << file.getFullPathName();
}

/** A skin whose every picture exists: the background, one strip for both big knobs, both
    small knobs, the keyboard and every button's three pictures, each of its own size. */
struct FullSkin
{
    static constexpr int background = 40 * 30, bigKnob = 10 * 10, smallKnob = 10 * 5, keyboard = 20 * 5,
                         button = 6 * 5;
    SkinTree tree;
    juce::File hd = tree.expansions.getChildFile ("Mine/Skins/Full/HD");

    FullSkin()
    {
        overwrite (hd.getChildFile ("Background/Background.png"), pngOf (40, 30));
        overwrite (hd.getChildFile ("Knobs/Big Knob.png"), pngOf (10, 10));
        overwrite (hd.getChildFile ("Knobs/Small Knob Left.png"), pngOf (10, 5));
        overwrite (hd.getChildFile ("Knobs/Small Knob Right.png"), pngOf (5, 10));
        overwrite (hd.getChildFile ("../Keyboard/Background.png"), pngOf (20, 5));
        for (const auto& row : SkinImages::buttonTable())
            for (auto* name : { row.on, row.off, row.hover })
                overwrite (hd.getChildFile ("Buttons").getChildFile (name), pngOf (6, 5));
    }

    SkinImages::Images load (std::int64_t budget) const
    {
        return SkinImages::load (SkinImages::resolve (tree.expansions, "Mine/Skins/Full", true), budget);
    }
};

/** What a skin's pictures hold: each distinct picture once, however many controls draw it. */
struct Held
{
    std::int64_t pixels = 0;
    int normal = 0, pressed = 0, hover = 0;
};

Held heldBy (const SkinImages::Images& images)
{
    Held held;
    std::set<const void*> seen;
    const auto add = [&] (const juce::Image& image)
    {
        if (image.isValid() && seen.insert (image.getPixelData()).second)
            held.pixels += (std::int64_t) image.getWidth() * image.getHeight();
    };
    add (images.background);
    add (images.favourite);
    add (images.keyboardBackground);
    add (images.blackKey);
    for (const auto& strip : images.strips)
        add (strip.second);
    for (const auto& button : images.buttons)
    {
        add (button.second.off);
        add (button.second.on);
        add (button.second.hover);
        held.normal += button.second.off.isValid() ? 1 : 0;
        held.pressed += button.second.on.isValid() ? 1 : 0;
        held.hover += button.second.hover.isValid() ? 1 : 0;
    }
    return held;
}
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

// A skin of many large pictures holds at most its budget of decoded pixels, the pictures it needs
// most first (the background, the knobs, the keyboard, then every button's normal picture before
// the pressed and hover ones). Small pictures with a lowered budget stand for the large ones.
TEST (SkinImages, ASkinHoldsNoMoreThanItsBudgetOfPixels)
{
    using S = FullSkin;
    const int buttons = (int) SkinImages::buttonTable().size();
    const std::int64_t everything = S::background + S::bigKnob + 2 * S::smallKnob + S::keyboard + 3 * buttons * S::button;
    const std::int64_t needed = S::background + S::bigKnob + 2 * S::smallKnob + S::keyboard;

    struct Case
    {
        const char* what;
        std::int64_t budget;
        bool alreadyDecoded; // every picture is in JUCE's cache (the skin is in use)
        bool strips, keyboard;
        int normal, pressed, hover;
    };
    const Case cases[] = {
        { "the production budget: everything", calvet::inputlimits::maxSkinPixels, false, true, true, buttons, buttons, buttons },
        { "exactly everything, one knob strip counted once", everything, false, true, true, buttons, buttons, buttons },
        { "one pixel short: one hover picture missing", everything - 1, false, true, true, buttons, buttons, buttons - 1 },
        { "every normal button, no pressed or hover", needed + buttons * S::button, false, true, true, buttons, 0, 0 },
        { "half the normal buttons", needed + 20 * S::button, false, true, true, 20, 0, 0 },
        { "the background and knobs only", S::background + S::bigKnob + 2 * S::smallKnob, false, true, false, 0, 0, 0 },
        { "the background only", S::background, false, false, false, 0, 0, 0 },
        { "a reloaded skin already decoded", needed + 20 * S::button, true, true, true, 20, 0, 0 },
    };

    for (const auto& c : cases)
    {
        FullSkin skin;
        const auto inUse = c.alreadyDecoded ? skin.load (calvet::inputlimits::maxSkinPixels) : SkinImages::Images();
        if (c.alreadyDecoded)
        {
            ASSERT_EQ (heldBy (inUse).pixels, everything) << c.what;
        }

        const auto images = skin.load (c.budget);
        const auto held = heldBy (images);
        EXPECT_LE (held.pixels, c.budget) << c.what;
        EXPECT_EQ (widthOf (images.background), 40) << c.what;
        EXPECT_EQ (images.strips.at (SkinImages::Strip::bigLeft).isValid(), c.strips) << c.what;
        EXPECT_EQ (images.strips.at (SkinImages::Strip::bigRight).isValid(), c.strips) << c.what;
        EXPECT_EQ (images.strips.at (SkinImages::Strip::smallRight).isValid(), c.strips) << c.what;
        EXPECT_EQ (images.keyboardBackground.isValid(), c.keyboard) << c.what;
        EXPECT_EQ (held.normal, c.normal) << c.what;
        EXPECT_EQ (held.pressed, c.pressed) << c.what;
        EXPECT_EQ (held.hover, c.hover) << c.what;
        // the buttons read first win
        EXPECT_EQ (images.buttons.at (SkinImages::buttonTable().front().target).off.isValid(), c.normal > 0) << c.what;
    }
}

// A picture that gave no image is neither read nor decoded again (counted: the bytes its file
// gives) while its file stays as it was; once it changes, it is read again. One refused only
// because the skin's budget had no room left is read again once a budget has room for it.
TEST (SkinImages, APictureThatGaveNoImageIsReadAgainOnlyOnceItsFileChanges)
{
    using vardextest::ReadFault;
    const auto intact = pngOf (40, 30);
    const juce::MemoryBlock damaged (intact.getData(), intact.getSize() - 20);

    struct Case
    {
        const char* what;
        juce::MemoryBlock picture;
        std::int64_t budget, budgetAfter;
        std::function<void (const juce::File&)> change; // none: the file stays as it was
        bool drawnAfter;
    };
    const auto touch = [] (const juce::File& f)
    {
        ASSERT_TRUE (f.setLastModificationTime (f.getLastModificationTime() + juce::RelativeTime::seconds (10)));
    };
    const auto grow = [] (const juce::File& f) { ASSERT_TRUE (f.appendText (" ")); };
    const auto mend = [intact] (const juce::File& f) { overwrite (f, intact); };
    const std::int64_t room = 40 * 30, tooLittle = room - 1;
    const Case cases[] = {
        { "damaged, unchanged", damaged, room, room, {}, false },
        { "damaged, touched", damaged, room, room, touch, false },
        { "damaged, grown", damaged, room, room, grow, false },
        { "damaged, mended", damaged, room, room, mend, true },
        { "not a picture, unchanged", juce::MemoryBlock ("plain text", 10), room, room, {}, false },
        { "too large for the budget, unchanged", intact, tooLittle, tooLittle, {}, false },
        { "too large for the budget, touched", intact, tooLittle, tooLittle, touch, false },
        { "too large for the budget, then a budget with room", intact, tooLittle, room, {}, true },
    };

    for (const auto& c : cases)
    {
        SkinTree tree;
        const auto background = tree.expansions.getChildFile ("Mine/Skins/One/HD/Background/Background.png");
        overwrite (background, c.picture);
        const auto folders = SkinImages::resolve (tree.expansions, "Mine/Skins/One", true);
        ASSERT_EQ (folders.background, background) << c.what;

        ReadFault counting (background, ReadFault::Kind::errorAfterBytes, std::numeric_limits<juce::int64>::max());
        ASSERT_TRUE (counting.armed) << c.what;
        EXPECT_FALSE (SkinImages::load (folders, c.budget).background.isValid()) << c.what;
        const auto firstRead = counting.bytesRead();
        EXPECT_EQ (firstRead, (juce::int64) c.picture.getSize()) << c.what;

        EXPECT_FALSE (SkinImages::load (folders, c.budget).background.isValid()) << c.what;
        EXPECT_EQ (counting.bytesRead(), firstRead) << c.what << ": read again unchanged";

        if (c.change)
            c.change (background);
        const auto drawn = SkinImages::load (folders, c.budgetAfter).background.isValid();
        EXPECT_EQ (drawn, c.drawnAfter) << c.what;
        const bool readAgain = c.change != nullptr || c.budgetAfter != c.budget;
        EXPECT_EQ (counting.bytesRead() > firstRead, readAgain) << c.what;
    }
}

namespace
{
/** The picture files the process opened since the watch began. */
int picturesOpened (vardextest::FolderWatch& watch)
{
    int count = 0;
    for (const auto& path : watch.openedFiles())
        count += path.endsWith (".png") ? 1 : 0;
    return count;
}

/** Writes data as every picture of a skin: the background, the knob strips, the keyboard, the
    star and every button's three pictures. */
void everyPictureOfASkin (const juce::File& skin, const juce::MemoryBlock& data)
{
    const auto hd = skin.getChildFile ("HD");
    for (auto* name : { "Background/Background.png", "Knobs/Big Knob.png", "Knobs/Small Knob.png", "Knobs/Macro Knob.png",
                        "Other Elements/Mod Pitch Wheel.png", "Other Elements/LED STRIP.png",
                        "Other Elements/Favorites Icon.png" })
        overwrite (hd.getChildFile (name), data);
    overwrite (skin.getChildFile ("Keyboard/Background.png"), data);
    overwrite (skin.getChildFile ("Keyboard/Black/Black_1.png"), data);
    for (const auto& row : SkinImages::buttonTable())
        for (auto* name : { row.on, row.off, row.hover })
            overwrite (hd.getChildFile ("Buttons").getChildFile (name), data);
}
} // namespace

// Every picture of a skin may cost work and then give nothing (a picture cut short after its
// pixels were decoded), or cost work and draw: the skin's pictures together spend at most the
// skin's budget of work, counted, and once it is spent the pictures left are not even read
// (counted: the picture files opened). A lowered budget of ten and a half pictures' work
// stands for the real one: ten pictures are decoded, the eleventh runs out part way, and the
// other 115 are missing unread, whatever they hold.
TEST (SkinImages, ASkinSpendsNoMoreThanItsBudgetOfWorkWhateverItsPicturesHold)
{
    using namespace vardextest;
    JpegKind everyCoefficient;
    everyCoefficient.greyscale = true;
    everyCoefficient.progressiveScans = 64;
    const auto manyScans = writeJpegWithLibjpeg (drawnPicture (256, 256), everyCoefficient);
    const auto noise = noisePicture (256, 256, 7);
    GifKind gifNoise { "noise", 256, 256 };
    gifNoise.colours = 256;
    gifNoise.noise = true;
    const auto gif = writeGif (gifNoise);

    struct Row
    {
        const char* what;
        juce::MemoryBlock picture;
        bool draws;
    };
    const Row rows[] = {
        { "a PNG cut short after its rows", cutTo (writeJucePng (noise), writeJucePng (noise).getSize() - 16), false },
        { "a progressive JPEG of 64 scans cut short before its end", cutTo (manyScans, manyScans.getSize() - 2), false },
        { "a GIF cut short before its last pixels", cutTo (gif, gif.getSize() - 40), false },
        { "an intact progressive JPEG of 64 scans", manyScans, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // What one picture costs, decoded on its own.
        juce::MemoryInputStream alone (row.picture, false);
        calvet::PictureWork one;
        const auto decoded = calvet::decodePicture (alone, {}, one);
        ASSERT_EQ (decoded.image.isValid(), row.draws);
        ASSERT_GT (one.getSpent(), 1000000) << "costly work";

        SkinTree tree;
        const auto skin = tree.expansions.getChildFile ("Mine/Skins/Costly");
        everyPictureOfASkin (skin, row.picture);
        const auto folders = SkinImages::resolve (tree.expansions, "Mine/Skins/Costly", true);
        ASSERT_EQ (folders.skinRoot, skin.getChildFile ("HD"));

        const auto allowance = one.getSpent() * 21 / 2;
        SkinImages::PictureBudget budget (calvet::inputlimits::maxSkinPixels, calvet::inputlimits::maxImagePixels, allowance);
        FolderWatch watch (skin);
        ASSERT_TRUE (watch.isWatching());
        const auto images = SkinImages::load (folders, budget);

        EXPECT_LE (budget.getWork().getSpent(), allowance + one.getSpent() / 4);
        EXPECT_EQ (picturesOpened (watch), 11);
        // In order: the background, the big and small knob strips (each read once for both
        // sides), the macro knob, the wheel, the meter, the keyboard, the black key, the star,
        // and the buttons' normal pictures: the first of them is the tenth picture.
        EXPECT_EQ (images.background.isValid(), row.draws);
        EXPECT_EQ (images.blackKey.isValid(), row.draws);
        const auto held = heldBy (images);
        EXPECT_EQ (held.normal, row.draws ? 1 : 0);
        EXPECT_EQ (held.pressed + held.hover, 0);
    }
}

// A picture's file is read only as far as its decoder gets, and its bytes are work: a file
// whose header already shows damage, or a picture too large, is read no further than its first
// piece, and a picture whose file is mostly bytes that draw nothing (a text chunk, camera data,
// a comment) reads at most as many of them as the work allowed pays for. Counted: the bytes
// the file gives. Before, every file was read whole first.
TEST (SkinImages, APictureFileIsReadOnlyAsFarAsItsDecoderGetsAndItsBytesAreWork)
{
    using namespace vardextest;
    using vardextest::ReadFault;
    const auto small = drawnPicture (16, 16);
    const auto eightMegabytes = (std::size_t) 8 << 20;
    juce::MemoryBlock junk (8 + eightMegabytes, false);
    std::memcpy (junk.getData(), "\x89PNG\r\n\x1a\n", 8);
    std::memset (static_cast<char*> (junk.getData()) + 8, 0x5a, eightMegabytes);
    auto claimsTooMuch = withJpegFrameSize (writeJpeg (small, 0.8f), 8192, 8192);
    claimsTooMuch.append (junk.getData(), junk.getSize());
    GifKind gifKind { "drawn", 16, 16 };

    const std::int64_t onePiece = calvet::PictureInput::pieceBytes, allowance = 1 << 20;
    struct Row
    {
        const char* what;
        juce::MemoryBlock data;
        std::int64_t mostRead; // with the lowered allowance
        bool drawsWithEnoughWork;
    };
    const Row rows[] = {
        { "8 MB of junk after a PNG's signature", junk, onePiece, false },
        { "a JPEG header claiming 8192 x 8192 pixels, then 8 MB", claimsTooMuch, onePiece, false },
        { "a PNG holding an 8 MB text chunk", withPngChunk (writeJucePng (small), "tEXt", juce::MemoryBlock (eightMegabytes, true)),
          allowance + onePiece, true },
        { "a JPEG holding 8 MB of camera data", withJpegAppSegments (writeJpeg (small, 0.8f), 128), allowance + onePiece, true },
        { "a GIF holding an 8 MB comment", withGifComment (writeGif (gifKind), eightMegabytes), allowance + onePiece, true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        ASSERT_GT (row.data.getSize(), eightMegabytes);
        SkinTree tree;
        const auto file = tree.expansions.getChildFile ("Mine/Skins/One/HD/Background/Background.png");
        overwrite (file, row.data);

        ReadFault counting (file, ReadFault::Kind::errorAfterBytes, std::numeric_limits<juce::int64>::max());
        ASSERT_TRUE (counting.armed);
        SkinImages::PictureBudget lowered (calvet::inputlimits::maxImagePixels, calvet::inputlimits::maxImagePixels, allowance);
        EXPECT_FALSE (SkinImages::readCached (file, lowered).isValid());
        EXPECT_LE (counting.bytesRead(), row.mostRead);
        EXPECT_LE (lowered.getWork().getSpent(), allowance + onePiece * calvet::inputlimits::pictureWorkPerArithmeticJpegByte);

        SkinImages::PictureBudget enough (calvet::inputlimits::maxImagePixels);
        EXPECT_EQ (SkinImages::readCached (file, enough).isValid(), row.drawsWithEnoughWork);
    }
}
