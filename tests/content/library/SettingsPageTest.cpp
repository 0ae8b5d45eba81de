// The settings page against a real content folder: skin switches keep each skin's
// colours in its own file, the switches reach the open editor and rewrite the settings,
// and the About page comes and goes.
#include <gtest/gtest.h>
#include "content/library/SettingsComponent.h"
#include "content/library/SettingsHost.h"
#include "core/PluginState.h"
#include "core/QuixAudioParameter.h"
#include "core/VardexAudioProcessor.h"
#include "gui/frame/VardexLookAndFeel.h"
#include "support/FakeMenuRunner.h"
#include "support/TestEnvironment.h"

namespace SettingsPageTests
{

// Stands in for the editor: each request from the page is noted as text in the order it came, and
// "screen" is the component the About page is placed on.
struct FakeHost : SettingsHost
{
    juce::Component screen;
    juce::StringArray calls;
    FakeHost() { screen.setSize (2000, 1200); }
    juce::Component* getHostComponent() override { return &screen; }
    void setAnimationsDisabled (bool d) override { calls.add (d ? "animations off" : "animations on"); }
    void loadSkinImages (const juce::String& path) override { calls.add ("skin " + path); }
    void refreshMacroNames() override { calls.add ("macros"); }
    void setTooltipsDisabled (bool d) override { calls.add (d ? "tooltips off" : "tooltips on"); }
};

// Gives each test a content folder with two skins, a plug-in state that uses it and a recording
// host. A test writes its settings first and then calls open(), since the page takes them up
// during setup.
struct SettingsPage : ::testing::Test
{
    juce::File content = vardextest::makeTemporaryFolder ("settingsPage");
    juce::File skins = content.getChildFile ("Expansions/Factory/Skins");
    calvet::PluginState state { nullptr };
    FakeHost host;
    // Declared last so that it is destroyed first: the page holds pointers to the state and the
    // host, and saves its colours as it closes.
    std::unique_ptr<SettingsComponent> page;

    SettingsPage()
    {
        skins.getChildFile ("Red").createDirectory();
        skins.getChildFile ("Plain").createDirectory();
        // "Red" has a colour file, with a half-transparent main colour; "Plain" has none, so it
        // must fall back to the defaults.
        skins.getChildFile ("Red/Skin Settings.txt").replaceWithText ("<SkinSettings Colour=\"80ff0000\" ModColour=\"ff00ff00\"/>");
        state.setDataFolder (content);
        state.setLookAndFeel (std::make_unique<VardexLookAndFeel>());
    }

    // Replaces the whole file, so attributes from an earlier call are gone. The text goes in as it
    // stands and must be valid XML attributes.
    void writeSettings (const juce::String& attributes)
    {
        content.getChildFile ("Settings.txt").replaceWithText ("<Settings " + attributes + "/>");
    }

    void open()
    {
        page = std::make_unique<SettingsComponent>();
        page->setBounds (0, 0, 1000, 700);
        page->setup (&state, &host);
    }

    GeneralTab& general() { return page->getGeneralTab(); }
    std::unique_ptr<juce::XmlElement> savedSettings() { return state.loadSettings(); }
};

// Follows one edited colour from the selector to the look and feel, into the file of "Red" when
// the skin is left, and back out of that file on return.
TEST_F (SettingsPage, ASkinSwitchSavesTheOldColoursAndLoadsTheNewAndBack)
{
    writeSettings ("SkinName=\"Red\" SkinPath=\"Factory\\Skins\\Red\"");
    open();
    EXPECT_EQ (page->getColoursTab().getMainColour().getARGB(), 0xffff0000u); // alpha read as opaque
    EXPECT_EQ (state.getLookAndFeel()->findColour (0xd56d).getARGB(), 0xffff0000u);

    // The user edits the main colour of "Red".
    auto& mainSelector = page->getColoursTab().getSelector (0);
    // The selector would tell its listeners through a message sent later. Setting the colour
    // silently and calling the listener by hand makes the change take effect at once, with no
    // message loop.
    mainSelector.setCurrentColour (juce::Colour (0xff123456), juce::dontSendNotification);
    page->getColoursTab().changeListenerCallback (&mainSelector);
    EXPECT_EQ (state.getLookAndFeel()->findColour (juce::Slider::rotarySliderFillColourId).getARGB(), 0xff123456u);

    general().applySkinChoice (skins.getChildFile ("Plain"));
    auto red = SettingsFiles::loadXmlFile (skins.getChildFile ("Red/Skin Settings.txt"));
    ASSERT_NE (red, nullptr);
    EXPECT_EQ (red->getStringAttribute ("Colour"), "ff123456");
    EXPECT_EQ (page->getColoursTab().getMainColour().getARGB(), SkinColours::fallbackMain);
    // The path is stored relative to the expansions folder and with backslashes, whatever the
    // platform; the name is the skin's own folder.
    EXPECT_EQ (savedSettings()->getStringAttribute ("SkinPath"), "Factory\\Skins\\Plain");
    EXPECT_EQ (savedSettings()->getStringAttribute ("SkinName"), "Plain");
    EXPECT_TRUE (host.calls.contains ("skin Factory\\Skins\\Plain"));

    general().applySkinChoice (skins.getChildFile ("Red"));
    // The selectors showed the defaults of "Plain" in between, so this value can only have come
    // back through the file of "Red".
    EXPECT_EQ (page->getColoursTab().getMainColour().getARGB(), 0xff123456u);
    // Leaving "Plain" made its file, with the defaults.
    EXPECT_TRUE (skins.getChildFile ("Plain/Skin Settings.txt").existsAsFile());

    // A choice that no longer exists changes nothing.
    const auto before = content.getChildFile ("Settings.txt").loadFileAsString();
    general().applySkinChoice (skins.getChildFile ("Gone"));
    EXPECT_EQ (content.getChildFile ("Settings.txt").loadFileAsString(), before);
}

TEST_F (SettingsPage, SwitchesReachTheEditorAndRewriteAllFiveKeys)
{
    writeSettings ("SkinName=\"Red\" SkinPath=\"Factory\\Skins\\Red\" DisableAnimations=\"1\" Other=\"kept\"");
    open();
    EXPECT_TRUE (general().animationsButton.getToggleState());
    EXPECT_EQ (host.calls[0], "animations off"); // applied while the page is set up

    // Another instance chose a skin meanwhile; this instance's click writes its own values.
    writeSettings ("SkinName=\"Elsewhere\" SkinPath=\"X\"");
    struct Case { juce::Button* button; const char* call; const char* key; const char* value; };
    // Each row is one click away from the starting state. Tooltips were not in the settings and so
    // start enabled; animations start disabled, so the click stores "0". Rainbow has no call to
    // the host to check.
    const Case cases[] = {
        { &general().tooltipsButton, "tooltips off", "DisableTooltips", "1" },
        { &general().animationsButton, "animations on", "DisableAnimations", "0" },
        { &general().rainbowButton, nullptr, "Rainbow", "1" },
    };
    for (const auto& c : cases)
    {
        // Emptied before each click, so the comparison below also proves that the click made
        // exactly one call.
        host.calls.clear();
        // A real click flips the button before its listener hears of it. Both steps are done by
        // hand here, the flip without a notification.
        c.button->setToggleState (! c.button->getToggleState(), juce::dontSendNotification);
        general().buttonClicked (c.button);
        if (c.call != nullptr)
        {
            EXPECT_EQ (host.calls, juce::StringArray (c.call)) << c.key;
        }
        auto saved = savedSettings();
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getStringAttribute (c.key), c.value) << c.key;
        // The file held "Elsewhere" and no "Other" before the first click, so both values come
        // from what this page read when it opened.
        EXPECT_EQ (saved->getStringAttribute ("SkinName"), "Red") << c.key;
        EXPECT_EQ (saved->getStringAttribute ("Other"), "kept") << c.key;
    }
}

TEST_F (SettingsPage, SkinMenuTicksEveryCurrentNameAndAppliesTheChosenItem)
{
    content.getChildFile ("Expansions/Other/Skins/Red").createDirectory();
    // A pack without a "Skins" folder must add nothing to the menu.
    content.getChildFile ("Expansions/NoSkins").createDirectory();
    juce::Array<juce::File> paths;
    const auto menu = GeneralTab::buildSkinMenu (content.getChildFile ("Expansions"), "Red", paths);
    const auto items = calvet::MenuRunner::menuItemsOf (menu);
    int ticked = 0, choices = 0;
    for (const auto& item : items)
    {
        if (item.itemId > 0)
        {
            ++choices;
            // Item ids start at 1, as a popup menu uses 0 for no choice, so id n belongs to
            // paths[n - 1].
            EXPECT_EQ (paths[item.itemId - 1].getFileName(), item.text);
            ticked += item.isTicked ? 1 : 0;
        }
    }
    // "Red" and "Plain" from Factory plus "Red" from Other; the two called "Red" are ticked,
    // because the tick goes by name and not by path.
    EXPECT_EQ (choices, 3);
    EXPECT_EQ (ticked, 2);
    for (const auto& item : items)
        EXPECT_TRUE (item.itemId != 0 || item.isTicked) << item.text; // both packs hold a "Red"

    open();
    calvet::FakeMenuRunner menus;
    // The fake answers at once with the id of "Plain", so the whole choice is over when
    // buttonClicked returns.
    menus.choose = [] (const juce::PopupMenu& m) { return calvet::MenuRunner::findItemId (m, "Plain"); };
    calvet::MenuRunner::ScopedOverride useFake (menus);
    general().buttonClicked (&general().skinButton);
    EXPECT_EQ (general().skinButton.getButtonText(), "Plain");
    EXPECT_EQ (page->getSkinPath(), "Factory\\Skins\\Plain");
    EXPECT_EQ (menus.shownOptions.back().getTargetComponent(), &general().skinButton);
    EXPECT_EQ (menus.shownOptions.back().getItemThatMustBeVisible(), 0); // "Light Skin" is no folder here

    // The current skin, last of its name, is the item brought into view.
    menus.choose = nullptr;
    general().buttonClicked (&general().skinButton);
    // The id is looked up in the menu just shown, so the test does not depend on the order of the
    // folders.
    int plain = 0;
    for (const auto& item : menus.lastItems())
        if (item.text == "Plain")
            plain = item.itemId;
    EXPECT_EQ (menus.shownOptions.back().getItemThatMustBeVisible(), plain);
}

TEST_F (SettingsPage, ASkinPathOutsideTheExpansionsFolderIsNeitherReadNorWritten)
{
    const auto outside = content.getChildFile ("outside");
    outside.createDirectory();
    outside.getChildFile ("Skin Settings.txt").replaceWithText ("<SkinSettings Colour=\"ff0000ff\"/>");
    // From the expansions folder this leads to the "outside" folder made above, which exists and
    // holds a colour file, so a page that followed the path would show blue.
    writeSettings ("SkinName=\"x\" SkinPath=\"..\\outside\"");
    open();
    EXPECT_EQ (page->getColoursTab().getMainColour().getARGB(), SkinColours::fallbackMain);
    page.reset(); // the page saves its colours as it closes
    EXPECT_EQ (outside.getChildFile ("Skin Settings.txt").loadFileAsString(), "<SkinSettings Colour=\"ff0000ff\"/>");
}

TEST_F (SettingsPage, AboutPageOpensOnceOverTheMainScreenAndClosesWithX)
{
    open();
    general().buttonClicked (&general().aboutButton);
    // The second click must find the page already open and not add another.
    general().buttonClicked (&general().aboutButton);
    int pages = 0;
    for (auto* child : host.screen.getChildren())
        pages += dynamic_cast<AboutPage*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (pages, 1);

    auto* about = general().getAboutPage();
    ASSERT_NE (about, nullptr);
    EXPECT_EQ (about->getBounds(), juce::Rectangle<int> (0, 0, 2000, 1200));
    EXPECT_EQ (about->getCloseButton().getBounds(), juce::Rectangle<int> (1520, 136, 80, 77));
    EXPECT_EQ (about->getLogo().getWidth(), 272);
    EXPECT_EQ (about->getLogo().getHeight(), 35);

    about->buttonClicked (&about->getCloseButton());
    // Closing only takes the page off the screen: the pointer is still used here, so the page must
    // not be deleted during its own button callback.
    EXPECT_EQ (about->getParentComponent(), nullptr);
    general().buttonClicked (&general().aboutButton);
    EXPECT_NE (general().getAboutPage()->getParentComponent(), nullptr);
}

// Needs a real processor, as that is where the parameter comes from. The host is null, so setup
// must also work without an editor.
TEST (SettingsPageWithProcessor, MpeSwitchFollowsItsParameterAndLetsGoOfItWhenClosed)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    auto* mpe = state.getParameter ("spa1");
    ASSERT_NE (mpe, nullptr);

    auto page = std::make_unique<SettingsComponent>();
    page->setup (&state, nullptr);
    EXPECT_EQ (mpe->getButton(), &page->getGeneralTab().mpeButton);
    mpe->setValue (1.0f);
    // The button follows the parameter through the message thread, so the loop has to run before
    // its state is read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (page->getGeneralTab().mpeButton.getToggleState());

    page.reset();
    // The parameter outlives the page and keeps a plain pointer to the button, so closing the page
    // has to clear it.
    EXPECT_EQ (mpe->getButton(), nullptr);
    mpe->setValue (0.0f); // must not reach the closed page
    // Runs the loop once more so that an update still queued for the button would be delivered
    // now, with the page gone.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

} // namespace SettingsPageTests
