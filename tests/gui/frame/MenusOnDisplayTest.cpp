// The editor's popup menus as they open on a screen: in the editor's look-and-feel (not
// JUCE's stock one) and with the current item ticked inside the open window. The case runs
// this test program again under xvfb-run, so the rest of the suite needs no display.
#include <gtest/gtest.h>
#include "gui/effects/MultiEQComponent.h"
#include "support/MainScreenWindow.h"
#include "support/TestEnvironment.h"

namespace
{
/** The texts of the ticked rows of a menu window that lie inside its visible area. */
juce::StringArray tickedRowsInView (juce::Component& menuWindow)
{
    juce::StringArray ticked;
    for (auto* row : menuWindow.getChildren())
        if (auto* handler = row->getAccessibilityHandler())
            if (handler->getCurrentState().isChecked() && menuWindow.getLocalBounds().contains (row->getBounds()))
                ticked.add (handler->getTitle());
    return ticked;
}
} // namespace

TEST (MenusOnDisplay, EqTypeAndWavetableMenusOpenInTheEditorsLookWithTheCurrentItemTicked)
{
    if (! vardextest::isOnVirtualDisplay())
        return vardextest::runTestOnVirtualDisplay (
            "MenusOnDisplay.EqTypeAndWavetableMenusOpenInTheEditorsLookWithTheCurrentItemTicked", false);

    vardextest::installFactoryContent();
    vardextest::MainScreenWindow window;
    auto* screen = window.screen;
    ASSERT_NE (screen, nullptr);
    ASSERT_TRUE (window.started); // the pointer rests off the window, over no menu
    auto& editorLook = screen->getLookAndFeel();
    // A menu closes at once while none of the program's windows has the focus, as when the
    // user switches to another program.
    window.peer->grabFocus();
    ASSERT_TRUE (vardextest::dispatchUntil ([&] { return window.peer->isFocused(); })) << "the window never got the focus";
    const auto menuOpens = [] { return vardextest::dispatchUntil ([] { return vardextest::openMenuWindow() != nullptr; }); };
    const auto menuCloses = [] { return vardextest::dispatchUntil ([] { return vardextest::openMenuWindow() == nullptr; }); };

    // The EQ band's type menu, at its handle.
    auto* eq = dynamic_cast<MultiEQComponent*> (screen->effectRack1Panel.getPanel (7));
    ASSERT_NE (eq, nullptr);
    eq->getTypeBox (1).setText ("Highpass", juce::sendNotificationSync);
    eq->showBandTypeMenu (1);
    ASSERT_TRUE (menuOpens());
    auto* menu = vardextest::openMenuWindow();
    EXPECT_EQ (&menu->getLookAndFeel(), &editorLook);
    EXPECT_EQ (tickedRowsInView (*menu), juce::StringArray ("Highpass"));
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (menuCloses());
    // Dismissed: the anchor goes (when the menu's callback has run), the type stays.
    EXPECT_TRUE (vardextest::dispatchUntil ([&] { return eq->getBandMenuAnchor() == nullptr; }));
    EXPECT_EQ (eq->getTypeBox (1).getText(), "Highpass");

    // The oscillator's wavetable menu: the pack that holds the current table is ticked.
    screen->buttonClicked (&screen->oscAWavetableMenuButton);
    ASSERT_TRUE (menuOpens());
    menu = vardextest::openMenuWindow();
    EXPECT_EQ (&menu->getLookAndFeel(), &editorLook);
    EXPECT_EQ (tickedRowsInView (*menu), juce::StringArray ("Factory"));
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (menuCloses());
}
