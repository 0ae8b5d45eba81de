// The content-folder finder and the wavetable menu.
#include <gtest/gtest.h>
#include "content/library/FindLibraryComponent.h"
#include "content/library/SettingsHost.h"
#include "content/library/WavetableMenu.h"
#include "content/SampleLocation.h"
#include "core/PluginState.h"
#include "support/FakeMenuRunner.h"
#include "support/TestEnvironment.h"

namespace
{
struct FinderHost : SettingsHost
{
    juce::Component screen;
    juce::StringArray calls;
    juce::Component* getHostComponent() override { return &screen; }
    void setAnimationsDisabled (bool) override {}
    void loadSkinImages (const juce::String& p) override { calls.add ("skin " + p); }
    void refreshMacroNames() override {}
    void setTooltipsDisabled (bool) override {}
    void setWavetableList (std::unique_ptr<juce::Array<juce::File>> list) override { calls.add ("wavetables " + juce::String (list->size())); }
    void buildSampleMenu() override { calls.add ("samples"); }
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
    locationFile.deleteFile();

    // Refused: nothing written, nothing re-pointed, the page stays.
    const auto noExpansions = home.getChildFile ("no expansions");
    noExpansions.getChildFile ("Settings.txt").getParentDirectory().createDirectory();
    noExpansions.getChildFile ("Settings.txt").replaceWithText ("<Settings/>");
    const auto settingsIsAFolder = home.getChildFile ("settings folder");
    settingsIsAFolder.getChildFile ("Settings.txt").createDirectory();
    settingsIsAFolder.getChildFile ("Expansions").createDirectory();
    for (const auto& folder : { noExpansions, settingsIsAFolder, home.getChildFile ("missing"), juce::File() })
    {
        EXPECT_FALSE (page.locate (folder)) << folder.getFullPathName();
        EXPECT_EQ (alerts[alerts.size() - 1], "Wrong Folder!|Did not find the content at ..." + folder.getFullPathName());
    }
    EXPECT_FALSE (locationFile.exists());
    EXPECT_EQ (state.getDataFolder(), dataBefore);
    EXPECT_EQ (page.getParentComponent(), &host.screen);

    // Accepted.
    const auto content = home.getChildFile ("My \"Content\" & more");
    content.getChildFile ("Expansions/Factory/Wavetables/Saw.wt").createDirectory();
    content.getChildFile ("Settings.txt").replaceWithText ("<Settings/>");
    page.chooseFolder = [&] (std::function<void (const juce::File&)> done) { done (content); };
    page.buttonClicked (&page.getButton());

    EXPECT_EQ (state.getDataFolder(), content);
    EXPECT_EQ (state.getPresetFolder(), content.getChildFile ("Expansions"));
    EXPECT_EQ (page.getParentComponent(), nullptr);
    EXPECT_EQ (host.calls.joinIntoString (","), "wavetables 1,samples");
    const auto text = locationFile.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Data Location=")) << text;
    EXPECT_TRUE (text.endsWith ("/>\r\n")) << text;
    EXPECT_EQ (state.findDataFolderOf ("Vardex"), content); // what the next instance finds
}

TEST (WavetableMenu, ItemsFollowTheDiscoveryOrderAndTickTheCurrentTable)
{
    const auto expansions = vardextest::makeTemporaryFolder ("wtMenu");
    for (auto* path : { "Factory/Wavetables/Basic.wt", "Factory/Wavetables/Pads/Warm.wt", "Factory/Wavetables/Pads/Glass.wt",
                        "Factory/Wavetables/Empty Category", "Mine/Wavetables/Basic.wt", "NoTables/Presets" })
        expansions.getChildFile (path).createDirectory();

    const auto list = SampleLocation::findExpansionWavetables (expansions);
    int ticked = -1;
    const auto menu = WavetableMenu::build (expansions, "Basic", ticked);
    juce::Array<calvet::MenuRunner::ItemInfo> items;
    for (const auto& item : calvet::MenuRunner::menuItemsOf (menu))
        if (item.itemId > 0)
            items.add (item);

    ASSERT_EQ (items.size(), list->size());
    for (const auto& item : items)
        EXPECT_EQ (item.text, (*list)[item.itemId - 1].getFileNameWithoutExtension()) << item.itemId;
    int lastBasic = 0;
    for (int i = 0; i < list->size(); ++i)
        if ((*list)[i].getFileNameWithoutExtension() == "Basic")
            lastBasic = i + 1;
    EXPECT_EQ (ticked, lastBasic); // the last match is the one scrolled into view

    calvet::FakeMenuRunner menus;
    menus.nextChoice = 3;
    calvet::MenuRunner::ScopedOverride useFake (menus);
    int chosen = -99;
    WavetableMenu::show (nullptr, expansions, "Warm", [&] (int index) { chosen = index; });
    EXPECT_EQ (chosen, 2);
    menus.nextChoice = 0;
    WavetableMenu::show (nullptr, expansions, "Warm", [&] (int index) { chosen = index; });
    EXPECT_EQ (chosen, -1);
}
