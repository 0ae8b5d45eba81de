#pragma once

#include "gui/synth/DestinationMenu.h"
#include "gui/frame/MenuRunner.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

/** Walks built menus the way a user reads them, and stands in for the user at the
    modal menu: the runner picks an item by its path of texts, or dismisses the menu. */
namespace menuwalk
{
struct Item
{
    juce::StringArray path;
    int itemId = 0;
    bool ticked = false;
};

inline void collect (const juce::PopupMenu& menu, juce::StringArray path, std::vector<Item>& out)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        auto itemPath = path;
        itemPath.add (item.text);
        if (item.subMenu != nullptr)
            collect (*item.subMenu, itemPath, out);
        else if (! item.isSeparator && ! item.isSectionHeader)
            out.push_back ({ itemPath, item.itemID, item.isTicked });
    }
}

inline std::vector<Item> items (const juce::PopupMenu& menu)
{
    std::vector<Item> out;
    collect (menu, {}, out);
    return out;
}

inline int idOf (const juce::PopupMenu& menu, const juce::StringArray& path)
{
    for (const auto& item : items (menu))
        if (item.path == path)
            return item.itemId;
    ADD_FAILURE() << "no menu item " << path.joinIntoString (" / ");
    return 0;
}

/** While alive, every menu the pages show picks the item at path at once (an empty path
    dismisses the menu), and what it was shown is recorded. */
struct ScopedChoice : calvet::MenuRunner
{
    explicit ScopedChoice (juce::StringArray pathToChoose) : path (std::move (pathToChoose)), install (*this) {}

    void run (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, Callback onChosen) override
    {
        ++shown;
        lastTarget = options.getTargetComponent();
        lastItemToShow = options.getItemThatMustBeVisible();
        lastItems = items (menu);
        const int chosen = path.isEmpty() ? 0 : idOf (menu, path);
        if (onChosen)
            onChosen (chosen);
    }

    juce::StringArray path;
    int shown = 0, lastItemToShow = 0;
    juce::Component* lastTarget = nullptr;
    std::vector<Item> lastItems;

private:
    calvet::MenuRunner::ScopedOverride install;
};

inline std::vector<Item> ticked (const std::vector<Item>& all)
{
    std::vector<Item> out;
    for (const auto& item : all)
        if (item.ticked)
            out.push_back (item);
    return out;
}
}
