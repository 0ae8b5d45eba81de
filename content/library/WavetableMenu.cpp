/*
 * Builds a nested menu from the wavetable folders on disk and reports the choice as a list index.
 * A single counter runs through all packs and categories, so the order in which folders are sorted
 * and visited is what gives an item its number. Changing that order, or skipping a folder here but
 * not in the matching list, would make a choice load a different table.
 */
#include "content/library/WavetableMenu.h"
#include "content/SampleLocation.h"
#include "gui/frame/MenuRunner.h"

namespace WavetableMenu
{
juce::PopupMenu build (const juce::File& expansionsFolder, const juce::String& currentName, int& tickedItem)
{
    tickedItem = 0;
    // Numbering starts at 1 because JUCE menus return 0 for a dismissal. If the first pack holds
    // "Bell.wt" and a category "Pads" with two tables, they get 1, 2 and 3, and the next pack
    // starts at 4.
    int next = 1;
    juce::PopupMenu menu;

    auto addItem = [&] (juce::PopupMenu& into, const juce::File& folder)
    {
        const auto text = folder.getFileNameWithoutExtension();
        // The extension is already cut off, so "Saw.wt" matches the current name "Saw". Equal
        // names in different packs are all ticked.
        const bool ticked = text == currentName;
        if (ticked)
            tickedItem = next;
        into.addItem (next++, text, true, ticked);
    };

    juce::Array<juce::File> packs;
    SampleLocation::listSubFolders (expansionsFolder, expansionsFolder, packs);
    SampleLocation::sortInNaturalOrder (packs);
    for (const auto& pack : packs)
    {
        juce::Array<juce::File> entries;
        SampleLocation::listSubFolders (expansionsFolder, pack.getChildFile ("Wavetables"), entries);
        if (entries.isEmpty())
            continue;
        SampleLocation::sortInNaturalOrder (entries);

        juce::PopupMenu packMenu;
        for (const auto& entry : entries)
        {
            // The comparison is case-sensitive; an entry with any other extension is treated as a
            // category and searched for tables.
            if (entry.getFileExtension() == ".wt")
            {
                addItem (packMenu, entry);
                continue;
            }
            juce::PopupMenu category;
            for (const auto& table : SampleLocation::listWavetableFolders (expansionsFolder, entry))
                addItem (category, table);
            // A category without tables is left out and uses up no number.
            if (category.getNumItems() > 0)
                calvet::MenuRunner::addSubMenuMarkingTicks (packMenu, entry.getFileNameWithoutExtension(), category);
        }
        calvet::MenuRunner::addSubMenuMarkingTicks (menu, pack.getFileName(), packMenu);
    }
    return menu;
}

void show (juce::Component* target, const juce::File& expansionsFolder, const juce::String& currentName,
           std::function<void (int index)> onChosen)
{
    int ticked = 0;
    auto menu = build (expansionsFolder, currentName, ticked);
    // The target's look-and-feel comes with it (MenuRunner); the current table is
    // scrolled into view once its sub-menu opens.
    auto options = juce::PopupMenu::Options().withTargetComponent (target).withItemThatMustBeVisible (ticked);
    // Item 1 becomes index 0, and a dismissal's 0 becomes -1.
    calvet::MenuRunner::show (menu, options, [onChosen] (int id) { if (onChosen) onChosen (id - 1); });
}
}
