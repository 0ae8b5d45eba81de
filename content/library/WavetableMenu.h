#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** The wavetable menu of the oscillators: one sub-menu per sound pack with wavetables,
    its ".wt" folders as items and its category folders as nested sub-menus. Items are
    numbered in the order SampleLocation::findExpansionWavetables lists the same folders,
    so item - 1 indexes that list. */
namespace WavetableMenu
{
/** Builds the menu; tickedItem receives the last item whose text equals currentName (0
    when none). The sub-menus that lead to a ticked item are ticked too. */
juce::PopupMenu build (const juce::File& expansionsFolder, const juce::String& currentName, int& tickedItem);

/** Shows the menu at target, in target's look-and-feel, through the editor's menu runner,
    with the ticked item as the one to bring into view, and calls back with the chosen
    wavetable's index in the list, or -1 when dismissed. */
void show (juce::Component* target, const juce::File& expansionsFolder, const juce::String& currentName,
           std::function<void (int index)> onChosen);
}
