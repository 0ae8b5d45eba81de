/*
 * Checks that a popup menu is flattened, submenus included, into one ordered list that can be
 * searched by text, and that a fake runner answers shown menus while its override is in scope.
 */
#include <gtest/gtest.h>
#include "support/FakeMenuRunner.h"

using calvet::MenuRunner;

namespace
{
juce::PopupMenu sampleMenu()
{
    juce::PopupMenu sub;
    sub.addItem (10, "Deep", true, true);
    juce::PopupMenu menu;
    menu.addSectionHeader ("Header");
    menu.addItem (1, "First");
    menu.addSeparator();
    menu.addSubMenu ("More", sub);
    menu.addItem (2, "Disabled", false);
    return menu;
}
} // namespace

TEST (MenuRunner, ListsEveryEntryWithSubMenusInOrder)
{
    const auto items = MenuRunner::menuItemsOf (sampleMenu());
    // A submenu's entries directly follow its own, so "Deep" comes fifth and pushes "Disabled" to
    // index 5.
    ASSERT_EQ (items.size(), 6);
    EXPECT_TRUE (items[0].isSectionHeader);
    EXPECT_EQ (items[1].itemId, 1);
    EXPECT_TRUE (items[2].isSeparator);
    EXPECT_EQ (items[3].text, "More");
    EXPECT_EQ (items[4].itemId, 10);
    EXPECT_EQ (items[4].depth, 1);
    EXPECT_TRUE (items[4].isTicked);
    EXPECT_FALSE (items[5].isEnabled);

    EXPECT_EQ (MenuRunner::findItemId (sampleMenu(), "Deep"), 10);
    // A submenu's title has no id of its own, so it gives 0 just like a text that is not there.
    EXPECT_EQ (MenuRunner::findItemId (sampleMenu(), "More"), 0);
    EXPECT_EQ (MenuRunner::findItemId (sampleMenu(), "Nothing"), 0);
}

// A test replaces the real runner for its scope; overrides nest and restore the previous one.
TEST (MenuRunner, OverrideAnswersAndRestores)
{
    calvet::FakeMenuRunner outer, inner;
    outer.nextChoice = 1;
    inner.choose = [] (const juce::PopupMenu& m) { return MenuRunner::findItemId (m, "Deep"); };

    juce::Array<int> chosen;
    {
        MenuRunner::ScopedOverride useOuter (outer);
        {
            MenuRunner::ScopedOverride useInner (inner);
            MenuRunner::show (sampleMenu(), nullptr, [&] (int id) { chosen.add (id); });
        }
        MenuRunner::show (sampleMenu(), nullptr, [&] (int id) { chosen.add (id); });
    }
    // The inner runner looks up "Deep" and answers 10; once its scope ends, the outer one answers
    // its fixed 1.
    EXPECT_EQ (chosen, juce::Array<int> ({ 10, 1 }));
    EXPECT_EQ (inner.shownMenus.size(), 1);
    EXPECT_EQ (outer.shownMenus.size(), 1);
    EXPECT_EQ (&MenuRunner::current() == &outer, false);
}
