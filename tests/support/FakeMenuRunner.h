#pragma once

#include "gui/frame/MenuRunner.h"
#include <vector>

namespace calvet
{

/** A menu runner for tests: keeps every menu it is asked to show and answers at once
    with the ID that `choose` picks (by default the one in `nextChoice`, 0 = dismissed).
    Install it for a test's scope:

        FakeMenuRunner menus;
        menus.nextChoice = 3;
        MenuRunner::ScopedOverride useFake (menus);
        widget.showMenu();        // the callback has run when this returns
        EXPECT_EQ (menus.shownMenus.size(), 1); */
class FakeMenuRunner : public MenuRunner
{
public:
    int nextChoice = 0;
    std::function<int (const juce::PopupMenu&)> choose;
    juce::Array<juce::PopupMenu> shownMenus;
    std::vector<juce::PopupMenu::Options> shownOptions; ///< the options of each menu shown, in order

    void run (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, Callback onChosen) override
    {
        shownMenus.add (menu);
        shownOptions.push_back (options);
        const int chosen = choose ? choose (menu) : nextChoice;
        if (onChosen)
            onChosen (chosen);
    }

    /** The items of the last menu shown (empty when none was). */
    juce::Array<ItemInfo> lastItems() const
    {
        return shownMenus.isEmpty() ? juce::Array<ItemInfo>() : menuItemsOf (shownMenus.getLast());
    }
};

} // namespace calvet
