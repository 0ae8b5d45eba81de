// The content-folder finder and the wavetable menu.
#include <gtest/gtest.h>
#include "content/library/FindLibraryComponent.h"
#include "content/library/SettingsHost.h"
#include "content/library/WavetableMenu.h"
#include "content/SampleLocation.h"
#include "core/PluginState.h"
#include "support/FakeMenuRunner.h"
#include "support/GuiTestHelpers.h"
#include "support/TestEnvironment.h"
#include <map>

namespace
{
struct FinderHost : SettingsHost
{
    // The page's parent; an accepted folder shows here as the page having no parent any more.
    juce::Component screen;
    juce::StringArray calls;
    juce::Component* getHostComponent() override { return &screen; }
    void setAnimationsDisabled (bool) override {}
    void loadSkinImages (const juce::String& p) override { calls.add ("skin " + p); }
    void refreshMacroNames() override {}
    void setTooltipsDisabled (bool) override {}
    // Only the size is logged. The list is owned by the parameter and is gone when the call
    // returns.
    void setWavetableList (std::unique_ptr<juce::Array<juce::File>> list) override { calls.add ("wavetables " + juce::String (list->size())); }
    void buildSampleMenu() override { calls.add ("samples"); }
};

/** Moves a file aside while it lives and puts it back after, for a case whose subject needs
    the file absent: content that an earlier case in the same process installed, say. */
struct MovedAside
{
    explicit MovedAside (const juce::File& f) : file (f), aside (f.getSiblingFile (f.getFileName() + ".aside"))
    {
        // Stays false when there is no such file or the move fails, so the destructor then leaves
        // the disk alone.
        moved = file.existsAsFile() && file.moveFileTo (aside);
    }
    ~MovedAside()
    {
        if (moved)
            aside.moveFileTo (file);
    }
    const juce::File file, aside;
    bool moved = false;
};
}

TEST (FindLibrary, AcceptsOnlyAContentFolderWritesTheLocationFileAndRepointsTheState)
{
    const auto home = vardextest::makeTemporaryFolder ("finder");
    calvet::PluginState state (nullptr);
    FinderHost host;
    FindLibraryComponent page;
    host.screen.addAndMakeVisible (page);
    page.setPluginState (&state);
    page.setHost (&host);
    juce::StringArray alerts;
    page.showAlert = [&] (const juce::String& title, const juce::String& message) { alerts.add (title + "|" + message); };
    const auto locationFile = FindLibraryComponent::dataLocationFile (state.getApplicationFolder());
    const auto dataBefore = state.getDataFolder();
    // A location file left by an earlier run would make the check that refusals write nothing
    // fail.
    locationFile.deleteFile();
    // An instance prefers a default content folder that holds settings over a located one: an
    // earlier case in this process may have installed content there, and this case is about
    // what the next instance finds through the location file.
    const MovedAside defaultSettings (state.getApplicationFolder().getChildFile ("Vardex/Settings.txt"));

    // Refused: nothing written, nothing re-pointed, the page stays.
    const auto noExpansions = home.getChildFile ("no expansions");
    // The parent of Settings.txt is the folder itself, which must exist before the text can be
    // written into it.
    noExpansions.getChildFile ("Settings.txt").getParentDirectory().createDirectory();
    noExpansions.getChildFile ("Settings.txt").replaceWithText ("<Settings/>");
    const auto settingsIsAFolder = home.getChildFile ("settings folder");
    // Both names exist here, but Settings.txt is a folder, so a check for mere existence would
    // wrongly accept it.
    settingsIsAFolder.getChildFile ("Settings.txt").createDirectory();
    settingsIsAFolder.getChildFile ("Expansions").createDirectory();
    // The last candidate is the null file, whose path is empty, so its message ends right after
    // the three dots.
    for (const auto& folder : { noExpansions, settingsIsAFolder, home.getChildFile ("missing"), juce::File() })
    {
        EXPECT_FALSE (page.locate (folder)) << folder.getFullPathName();
        // The paths all differ, so a refusal that raised no alert is caught: the last entry would
        // still name the previous folder, or be empty on the first pass.
        EXPECT_EQ (alerts[alerts.size() - 1], "Wrong Folder!|Did not find the content at ..." + folder.getFullPathName());
    }
    EXPECT_FALSE (locationFile.exists());
    EXPECT_EQ (state.getDataFolder(), dataBefore);
    EXPECT_EQ (page.getParentComponent(), &host.screen);

    // Accepted.
    const auto content = home.getChildFile ("My \"Content\" & more");
    // Creates every level at once, Expansions included. The table is itself a folder, and it is
    // the one table the host is later told of.
    content.getChildFile ("Expansions/Factory/Wavetables/Saw.wt").createDirectory();
    content.getChildFile ("Settings.txt").replaceWithText ("<Settings/>");
    // Calls back immediately, so the button click below runs the whole acceptance before it
    // returns.
    page.chooseFolder = [&] (std::function<void (const juce::File&)> done) { done (content); };
    page.buttonClicked (&page.getButton());

    EXPECT_EQ (state.getDataFolder(), content);
    EXPECT_EQ (state.getPresetFolder(), content.getChildFile ("Expansions"));
    EXPECT_EQ (page.getParentComponent(), nullptr);
    // Pins the order, wavetables before samples, and that no skin was loaded on the way.
    EXPECT_EQ (host.calls.joinIntoString (","), "wavetables 1,samples");
    const auto text = locationFile.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Data Location=")) << text;
    EXPECT_TRUE (text.endsWith ("/>\r\n")) << text;
    // The folder's name holds quotes and an ampersand, so this holds only if they are escaped in
    // the XML attribute and read back unchanged.
    EXPECT_EQ (state.findDataFolderOf ("Vardex"), content); // what the next instance finds
}

// The page says what is missing and how to get it back: with the content folder there but its
// sound packs gone, or the packs there with no skin, it says which, names the folder it looked
// in, and gives the ways back. Every line is drawn whole at the page's size, none cut short; the
// pages' titles differ where they paint.
TEST (FindLibrary, EachReasonSaysWhatIsMissingAndHowToGetItBack)
{
    using Reason = FindLibraryComponent::Reason;
    calvet::PluginState state (nullptr);
    const auto content = vardextest::makeTemporaryFolder ("content without packs");
    // Set before any page is built, since the pages must name this folder in their text.
    state.setDataFolder (content);

    std::map<Reason, juce::Image> painted;
    for (const auto reason : { Reason::contentFolderMissing, Reason::soundPacksMissing, Reason::skinsMissing })
    {
        SCOPED_TRACE ((int) reason);
        FindLibraryComponent page (reason);
        page.setPluginState (&state);
        page.setBounds (0, 0, 2000, 1200);
        EXPECT_TRUE (page.getButton().isVisible());

        juce::StringArray texts;
        for (const auto& line : page.getLines())
        {
            texts.add (line.text);
            // A line's area is a fraction of the page: a width of 0.5 allows 1000 pixels on this
            // page of 2000.
            const auto width = juce::Font (line.fontHeight).withTypefaceStyle ("Regular").getStringWidthFloat (line.text);
            EXPECT_LE (width, line.area.getWidth() * 2000.0f) << line.text;
        }
        // Joined by line breaks, so a phrase is found only if it lies whole within one line.
        const auto all = texts.joinIntoString ("\n");
        if (reason == Reason::soundPacksMissing)
        {
            // The install command is matched without a closing quote, so more may follow the
            // folder's path; the skins case includes the quote, so there the path must end.
            for (const auto& said : { juce::String ("sound packs were not found"), content.getFullPathName(),
                                      juce::String ("\"Expansions\" folder back"), juce::String ("reinstall"),
                                      juce::String ("choose the folder that holds \"Settings.txt\" and \"Expansions\""),
                                      juce::String ("vardex-content install \"") + content.getFullPathName() })
                EXPECT_TRUE (all.contains (said)) << said << " is not said in:\n" << all;
        }
        else if (reason == Reason::skinsMissing)
        {
            for (const auto& said : { juce::String ("skins were not found"), content.getFullPathName(),
                                      juce::String ("none holds a skin"), juce::String ("Factory pack: reinstall it"),
                                      juce::String ("vardex-content install \"") + content.getFullPathName() + "\"" })
                EXPECT_TRUE (all.contains (said)) << said << " is not said in:\n" << all;
            EXPECT_FALSE (all.contains ("no sound packs")) << all;
        }
        else
        {
            // Compares whole lines, unlike the substring searches above.
            EXPECT_TRUE (texts.contains ("Opps.. Vardexs Content was not found!")) << all;
        }
        // Each page dies with its pass of the loop, so its picture is kept for the comparisons
        // afterwards.
        painted[reason] = vardextest::paintToImage (page);
    }

    // The title rows carry ink, and not the same words.
    const auto inkIn = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        // Counts pixels brighter than half, so it finds light lettering on a darker ground.
        int ink = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                ink += image.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;
        return ink;
    };
    // In pixels of the 2000 by 1200 page: x from 273 to 1740, y from 148 to 234. That is 127,716
    // pixels, so the threshold of 1000 asks for under one percent.
    const juce::Rectangle<int> title (273, 148, 1468, 87);
    for (const auto& [reason, image] : painted)
        EXPECT_GT (inkIn (image, title), 1000) << (int) reason;
    const auto differing = [&] (Reason a, Reason b)
    {
        int count = 0;
        for (int y = title.getY(); y < title.getBottom(); ++y)
            for (int x = title.getX(); x < title.getRight(); ++x)
                count += painted[a].getPixelAt (x, y) != painted[b].getPixelAt (x, y) ? 1 : 0;
        return count;
    };
    EXPECT_GT (differing (Reason::contentFolderMissing, Reason::soundPacksMissing), 1000);
    EXPECT_GT (differing (Reason::soundPacksMissing, Reason::skinsMissing), 1000);
}

TEST (WavetableMenu, ItemsFollowTheDiscoveryOrderAndTickTheCurrentTable)
{
    const auto expansions = vardextest::makeTemporaryFolder ("wtMenu");
    // Two packs share the name Basic, two tables sit in a subfolder, one category is empty and one
    // pack has no Wavetables folder.
    for (auto* path : { "Factory/Wavetables/Basic.wt", "Factory/Wavetables/Pads/Warm.wt", "Factory/Wavetables/Pads/Glass.wt",
                        "Factory/Wavetables/Empty Category", "Mine/Wavetables/Basic.wt", "NoTables/Presets" })
        expansions.getChildFile (path).createDirectory();

    const auto list = SampleLocation::findExpansionWavetables (expansions);
    int ticked = -1;
    const auto menu = WavetableMenu::build (expansions, "Basic", ticked);
    juce::Array<calvet::MenuRunner::ItemInfo> items;
    // Entries without a positive id cannot be chosen and stand for no table, so they are left out
    // of the count.
    for (const auto& item : calvet::MenuRunner::menuItemsOf (menu))
        if (item.itemId > 0)
            items.add (item);

    // Must hold before the loop, which uses ids as positions: id 3 is the table at index 2.
    ASSERT_EQ (items.size(), list->size());
    for (const auto& item : items)
        EXPECT_EQ (item.text, (*list)[item.itemId - 1].getFileNameWithoutExtension()) << item.itemId;
    int lastBasic = 0;
    // Keeps overwriting, so it ends with the id, one above the index, of the later Basic.
    for (int i = 0; i < list->size(); ++i)
        if ((*list)[i].getFileNameWithoutExtension() == "Basic")
            lastBasic = i + 1;
    EXPECT_EQ (ticked, lastBasic); // the last match is the one scrolled into view

    calvet::FakeMenuRunner menus;
    menus.nextChoice = 3;
    // Declared after the fake, so the override ends before the fake it refers to is destroyed.
    calvet::MenuRunner::ScopedOverride useFake (menus);
    // Neither a list index nor the value for no choice, so a callback that never ran would show.
    int chosen = -99;
    WavetableMenu::show (nullptr, expansions, "Warm", [&] (int index) { chosen = index; });
    EXPECT_EQ (chosen, 2);
    // Choosing 0 means the menu was dismissed: the callback still runs, and 0 less one gives -1.
    menus.nextChoice = 0;
    WavetableMenu::show (nullptr, expansions, "Warm", [&] (int index) { chosen = index; });
    EXPECT_EQ (chosen, -1);
}
