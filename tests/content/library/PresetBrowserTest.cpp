// The preset browser over a real pack folder: stepping across folders, re-click rules,
// favourites as file copies (changed only when the file operation worked), and names
// from the saved state that would lead out of the pack.
#include <gtest/gtest.h>
#include "content/library/PresetBrowser.h"
#include "support/GuiTestHelpers.h"
#include "support/TestEnvironment.h"

namespace PresetBrowserTests
{

struct Recorder : PresetBrowser::Listener
{
    juce::StringArray events;
    void folderSelected (const juce::File& f) override { events.add ("folder:" + f.getFileName()); }
    void presetSelected (const juce::File& f) override { events.add ("preset:" + f.getParentDirectory().getFileName() + "/" + f.getFileName()); }
};

struct Browser : ::testing::Test
{
    juce::File expansions = vardextest::makeTemporaryFolder ("browser");
    juce::File presets = expansions.getChildFile ("Mine/Presets");
    juce::File favourites = expansions.getChildFile ("Favorites/Presets");
    std::unique_ptr<PresetBrowser> browser;
    Recorder recorder;

    Browser()
    {
        for (auto* path : { "BASS/Sub.vardexPreset", "BASS/acid.vardexPreset", "BASS/Wobble.vardexPreset",
                            "LEAD/Saw.vardexPreset", "Keys.2/Rhodes.vardexPreset", "LEAD/notes.txt" })
        {
            presets.getChildFile (path).getParentDirectory().createDirectory();
            presets.getChildFile (path).replaceWithText (juce::String ("<") + path + "/>");
        }
        presets.getChildFile ("PAD").createDirectory();
    }

    void open (const juce::String& folder, const juce::String& preset, const juce::File& root)
    {
        browser = std::make_unique<PresetBrowser> (root, favourites, nullptr, folder, preset);
        browser->setFileExtension (".vardexPreset");
        browser->addListener (&recorder);
        browser->setBounds (0, 0, 800, 400);
        browser->selectFolder (folder, false);
        browser->selectPreset (preset, false);
        recorder.events.clear();
    }
    void open (const juce::String& folder, const juce::String& preset) { open (folder, preset, presets); }

    void key (int code) { browser->getPresetColumn().keyPressed (juce::KeyPress (code)); }
};

TEST_F (Browser, ListsSortWithoutCaseAndSelectedFolderDropsItsLastDot)
{
    open ("Keys.2", "Rhodes");
    EXPECT_EQ (browser->getFolderNames().joinIntoString (","), "BASS,Keys.2,LEAD,PAD");
    EXPECT_EQ (browser->getSelectedFolder(), "Keys");
    browser->selectFolder ("BASS", true);
    EXPECT_EQ (browser->getPresetNames().joinIntoString (","), "acid,Sub,Wobble");
    EXPECT_EQ (recorder.events, juce::StringArray ("folder:BASS"));
}

// A step past a category's presets goes on to the nearest category that holds one (empty
// ones are passed over: selecting one would move the state's bank with no preset loaded) and
// wraps within the category at the ends of the list; with no preset to go to, nothing is
// selected at all.
TEST_F (Browser, KeysStepAcrossFoldersAndWrapAtTheEnds)
{
    presets.getChildFile ("DRUMS").createDirectory(); // empty, between BASS and Keys.2

    struct Case { const char* folder; const char* preset; int key; const char* expected; };
    const Case cases[] = {
        { "BASS", "Wobble", juce::KeyPress::downKey, "folder:Keys.2,preset:Keys.2/Rhodes.vardexPreset" },
        { "Keys.2", "Rhodes", juce::KeyPress::upKey, "folder:BASS,preset:BASS/Wobble.vardexPreset" },
        { "BASS", "acid", juce::KeyPress::downKey, "preset:BASS/Sub.vardexPreset" },
        { "BASS", "acid", juce::KeyPress::upKey, "folder:BASS,preset:BASS/Wobble.vardexPreset" },   // first folder wraps
        { "LEAD", "Saw", juce::KeyPress::downKey, "folder:LEAD,preset:LEAD/Saw.vardexPreset" },     // only empty ones after it
        { "DRUMS", "", juce::KeyPress::downKey, "folder:Keys.2,preset:Keys.2/Rhodes.vardexPreset" },
        { "DRUMS", "", juce::KeyPress::upKey, "folder:BASS,preset:BASS/Wobble.vardexPreset" },
        { "PAD", "", juce::KeyPress::upKey, "folder:LEAD,preset:LEAD/Saw.vardexPreset" },
        { "PAD", "", juce::KeyPress::downKey, "" },                                                // nothing after it, itself empty
        { "ARP", "Gone", juce::KeyPress::downKey, "folder:BASS,preset:BASS/acid.vardexPreset" },   // a bank this pack lacks
    };
    for (const auto& c : cases)
    {
        open (c.folder, c.preset);
        key (c.key);
        EXPECT_EQ (recorder.events.joinIntoString (","), c.expected) << c.folder << "/" << c.preset << " key " << c.key;
    }

    // A pack whose categories are all empty: neither key selects anything, however often it
    // is pressed, and the column keeps its place for the next step.
    const auto empty = expansions.getChildFile ("New/Presets");
    for (auto* category : { "BASS", "LEAD" })
        ASSERT_TRUE (empty.getChildFile (category).createDirectory());
    open ("LEAD", "", empty);
    for (int press = 0; press < 3; ++press)
    {
        key (juce::KeyPress::downKey);
        key (juce::KeyPress::upKey);
    }
    EXPECT_EQ (recorder.events.joinIntoString (","), "");
    EXPECT_EQ (browser->getFolderColumn().getSelectedRow(), 1);
    EXPECT_EQ (browser->getPresetColumn().getLastRow(), -1);
}

TEST_F (Browser, ClickingTheSelectedPresetAgainLoadsOnlyOnceUntilRearmedBelowTheRows)
{
    open ("BASS", "Sub");
    auto& column = browser->getPresetColumn();
    const auto click = vardextest::mouseAt (column, 10, 10);
    column.listBoxItemClicked (1, click); // armed since construction: loads
    column.listBoxItemClicked (1, click); // the same row again: nothing
    column.listBoxItemClicked (2, click);
    EXPECT_EQ (recorder.events.joinIntoString (","), "preset:BASS/Sub.vardexPreset,preset:BASS/Wobble.vardexPreset");

    column.mouseDown (vardextest::mouseAt (column, 10, 300)); // below the rows
    column.listBoxItemClicked (2, click);
    EXPECT_EQ (recorder.events.size(), 3);

    browser->getFolderColumn().listBoxItemClicked (0, click);
    browser->getFolderColumn().listBoxItemClicked (0, click); // folders act on every click
    EXPECT_EQ (recorder.events.joinIntoString (",").fromFirstOccurrenceOf ("Wobble.vardexPreset,preset:BASS/Wobble.vardexPreset,", false, false),
               "folder:BASS,folder:BASS");
}

TEST_F (Browser, RightClickTogglesAFavouriteCopyAndItsFolderAndShowsTheStar)
{
    open ("BASS", "Sub");
    auto& column = browser->getPresetColumn();
    const int row = browser->getPresetNames().indexOf ("Sub");

    column.rowRightClicked (row);
    const auto copy = favourites.getChildFile ("BASS/Sub.vardexPreset");
    EXPECT_EQ (copy.loadFileAsString(), "<BASS/Sub.vardexPreset/>");
    EXPECT_EQ (browser->getFavouriteNames(), juce::StringArray ("Sub"));

    // The star shows on the favourite's row and not on the others.
    juce::Image image (juce::Image::ARGB, 300, 34, true);
    {
        juce::Graphics g (image);
        column.paintListBoxItem (row, g, 300, 34, false);
    }
    EXPECT_GT (image.getPixelAt (17, 17).getAlpha(), 0);
    juce::Image plain (juce::Image::ARGB, 300, 34, true);
    {
        juce::Graphics g (plain);
        column.paintListBoxItem (browser->getPresetNames().indexOf ("acid"), g, 300, 34, false);
    }
    EXPECT_EQ (plain.getPixelAt (17, 17).getAlpha(), 0);

    column.rowRightClicked (row);
    EXPECT_FALSE (copy.exists());
    EXPECT_FALSE (favourites.getChildFile ("BASS").exists());
    EXPECT_TRUE (browser->getFavouriteNames().isEmpty());

    browser->getFolderColumn().rowRightClicked (0); // folders are never favourites
    EXPECT_FALSE (favourites.getChildFile ("BASS").exists());
}

TEST_F (Browser, AFailedFavouriteFileOperationLeavesTheListAsItWas)
{
    open ("BASS", "Sub");

    // The preset file went away: the copy fails, no star, no empty folder left.
    presets.getChildFile ("BASS/acid.vardexPreset").deleteFile();
    EXPECT_FALSE (browser->toggleFavourite ("acid"));
    EXPECT_TRUE (browser->getFavouriteNames().isEmpty());
    EXPECT_FALSE (favourites.getChildFile ("BASS").exists());

    // The favourites folder cannot be made (a file holds its place).
    favourites.getChildFile ("BASS").getParentDirectory().createDirectory();
    favourites.getChildFile ("BASS").replaceWithText ("in the way");
    EXPECT_FALSE (browser->toggleFavourite ("Sub"));
    EXPECT_TRUE (browser->getFavouriteNames().isEmpty());
}

TEST_F (Browser, TheFavouritesPackShowsNoStarsTakesNoRightClicksAndHintsWhenEmpty)
{
    favourites.createDirectory();
    open ("", "", favourites);
    EXPECT_TRUE (browser->isShowingFavouritesHint());
    const auto withHint = vardextest::paintToImage (*browser);
    EXPECT_TRUE (vardextest::anyPixelDiffers (withHint, { 0, 0, 800, 200 }, juce::Colours::transparentBlack));

    favourites.getChildFile ("BASS").createDirectory();
    presets.getChildFile ("BASS/Sub.vardexPreset").copyFileTo (favourites.getChildFile ("BASS/Sub.vardexPreset"));
    browser->setPresetRoot (favourites);
    EXPECT_FALSE (browser->isShowingFavouritesHint());
    browser->selectFolder ("BASS", false);
    EXPECT_TRUE (browser->getFavouriteNames().isEmpty());
    browser->getPresetColumn().rowRightClicked (0);
    EXPECT_TRUE (favourites.getChildFile ("BASS/Sub.vardexPreset").existsAsFile());
}

// The presets saved with no category (in "Presets" itself) and a category named "Presets"
// are two rows that read apart, also beside a category named as the first row reads, and
// keep their favourites apart: a star given in one row never shows in the other, and taking
// it off there leaves the first row's copy alone. Categories keep theirs where they always did.
TEST_F (Browser, TheNoCategoryRowAndACategoryNamedPresetsReadApartAndKeepTheirFavouritesApart)
{
    for (auto* path : { "Loose.vardexPreset", "Presets/Loose.vardexPreset", "(No category)/Odd.vardexPreset" })
    {
        presets.getChildFile (path).getParentDirectory().createDirectory();
        presets.getChildFile (path).replaceWithText (juce::String ("<") + path + "/>");
    }
    open ("", "Loose");
    browser->setPresetRoot (presets); // listed with the extension set after it was built
    browser->selectFolder ("", false);
    const auto& folders = browser->getFolderNames();
    ASSERT_EQ (folders.joinIntoString (","), "(No category),(No category),BASS,Keys.2,LEAD,PAD,Presets");
    EXPECT_EQ (browser->getFolderBank (0), "");
    EXPECT_EQ (browser->getFolderBank (1), "(No category)");
    EXPECT_EQ (browser->getFolderBank (6), "Presets");
    EXPECT_EQ (browser->labelOf (""), "(No category)");
    EXPECT_EQ (browser->labelOf ("Presets"), "Presets");
    EXPECT_EQ (browser->labelOf ("Keys.2"), "Keys.2");

    // The row of no category and a category of the same letters are drawn apart.
    auto paintFolderRow = [this] (int row)
    {
        juce::Image image (juce::Image::ARGB, 300, 34, true);
        juce::Graphics g (image);
        browser->getFolderColumn().paintListBoxItem (row, g, 300, 34, false);
        return image;
    };
    const auto noCategory = paintFolderRow (0), namedLikeIt = paintFolderRow (1);
    bool drawnApart = false;
    for (int y = 0; y < 34 && ! drawnApart; ++y)
        for (int x = 0; x < 300 && ! drawnApart; ++x)
            drawnApart = noCategory.getPixelAt (x, y) != namedLikeIt.getPixelAt (x, y);
    EXPECT_TRUE (drawnApart);

    const auto rootCopy = favourites.getChildFile ("Loose.vardexPreset");
    const auto categoryCopy = favourites.getChildFile ("Presets/Loose.vardexPreset");
    auto rightClick = [this] (const juce::String& preset)
    {
        auto& column = browser->getPresetColumn();
        column.updateContent();
        auto* row = column.getRowComponent (browser->getPresetNames().indexOf (preset));
        ASSERT_NE (row, nullptr) << preset;
        const auto event = vardextest::rightMouseAt (*row, 5.0f, 5.0f);
        row->mouseDown (event);
        row->mouseUp (event);
    };

    // A star in the row of no category: its own copy, not shown in the category.
    rightClick ("Loose");
    EXPECT_EQ (rootCopy.loadFileAsString(), "<Loose.vardexPreset/>");
    EXPECT_FALSE (categoryCopy.exists());
    EXPECT_EQ (browser->getFavouriteNames(), juce::StringArray ("Loose"));
    browser->selectFolder ("Presets", false);
    EXPECT_TRUE (browser->getFavouriteNames().isEmpty());

    // A star in the category, where categories keep theirs.
    rightClick ("Loose");
    EXPECT_EQ (categoryCopy.loadFileAsString(), "<Presets/Loose.vardexPreset/>");
    EXPECT_EQ (browser->getFavouriteNames(), juce::StringArray ("Loose"));

    // Taken off in the row of no category: the category's copy and star stay.
    browser->selectFolder ("", false);
    EXPECT_EQ (browser->getFavouriteNames(), juce::StringArray ("Loose"));
    rightClick ("Loose");
    EXPECT_FALSE (rootCopy.exists());
    EXPECT_TRUE (favourites.isDirectory()) << "the favourites' own folder is never deleted";
    EXPECT_TRUE (categoryCopy.existsAsFile());
    browser->selectFolder ("Presets", false);
    EXPECT_EQ (browser->getFavouriteNames(), juce::StringArray ("Loose"));

    // The favourites pack lists both, each under its own row.
    rightClick ("Loose");
    browser->selectFolder ("", false);
    rightClick ("Loose");
    browser->setPresetRoot (favourites);
    EXPECT_EQ (browser->getFolderNames().joinIntoString (","), "(No category)");
    EXPECT_FALSE (categoryCopy.exists());
    EXPECT_TRUE (rootCopy.existsAsFile());
}

// A favourite is never written through a link that leads out of the sound-pack root: not for
// a category's presets, nor for those with no category, whose copies go into the favourites'
// own "Presets" folder, wherever on the way the link sits.
TEST_F (Browser, NoFavouriteIsWrittenThroughALinkLeadingOutOfTheSoundPacks)
{
    presets.getChildFile ("Loose.vardexPreset").replaceWithText ("<Loose/>");
    const auto outside = expansions.getSiblingFile (expansions.getFileName() + " outside");
    struct Case { const char* link; const char* bank; const char* preset; };
    const Case cases[] = {
        { "Favorites", "", "Loose" },
        { "Favorites/Presets", "", "Loose" },
        { "Favorites", "BASS", "Sub" },
        { "Favorites/Presets", "BASS", "Sub" },
        { "Favorites/Presets/BASS", "BASS", "Sub" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.link) + ", bank \"" + c.bank + "\"");
        expansions.getChildFile ("Favorites").deleteRecursively();
        outside.deleteRecursively();
        ASSERT_TRUE (outside.createDirectory());
        const auto link = expansions.getChildFile (c.link);
        ASSERT_TRUE (link.getParentDirectory().createDirectory());
        ASSERT_TRUE (outside.createSymbolicLink (link, true));

        open (c.bank, c.preset);
        browser->setPresetRoot (presets);
        browser->selectFolder (c.bank, false);
        ASSERT_TRUE (browser->getPresetNames().contains (c.preset));
        EXPECT_FALSE (browser->toggleFavourite (c.preset));
        EXPECT_TRUE (browser->getFavouriteNames().isEmpty());
        EXPECT_TRUE (outside.findChildFiles (juce::File::findFilesAndDirectories, true).isEmpty());
    }
    expansions.getChildFile ("Favorites").deleteRecursively();
    outside.deleteRecursively();
}

TEST_F (Browser, NamesFromTheSavedStateThatLeaveThePackSelectAndCopyNothing)
{
    const auto outside = presets.getParentDirectory().getParentDirectory().getChildFile ("outside");
    outside.createDirectory();
    outside.getChildFile ("x.vardexPreset").replaceWithText ("<x/>");

    open ("../../outside", "x");
    browser->selectFolder ("../../outside", true);
    browser->selectPreset ("x", true);
    EXPECT_TRUE (recorder.events.isEmpty());
    EXPECT_TRUE (browser->getPresetNames().isEmpty());
    EXPECT_FALSE (browser->toggleFavourite ("x"));
    EXPECT_FALSE (favourites.exists());
}

} // namespace PresetBrowserTests
