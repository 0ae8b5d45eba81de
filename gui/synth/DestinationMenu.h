#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** The popup menus of the modulation pages: the 126 modulation destinations grouped by
    section, and a flat menu of strings (the matrix page's sources).

    Each menu is built by one function and its result read by another; the show functions
    build the menu, show it at the target through the editor's menu runner and hand the
    result to a callback on the message thread (tests install their own runner, walk the
    built menu and answer with an item ID). */
namespace DestinationMenu
{
    constexpr int numDestinations = 126;

    /** The menu's own text of a destination (it differs from the matrix state's name list
        in a few places, e.g. 59 "Master Overdrive"); empty outside 0..125. */
    juce::String itemText (int destinationIndex);

    /** Item IDs are destination + 1; the current destination is ticked. */
    juce::PopupMenu build (int currentDestination);
    /** The destination of a menu result: -1 for a dismissed menu (0). */
    int destinationFromResult (int menuResult) noexcept;

    /** Item IDs are list position + 1; every entry equal to current is ticked, and the ID of
        the last one is given back in itemToShow (0 when none matches). */
    juce::PopupMenu buildStringMenu (const juce::String& current, const juce::StringArray& choices, int& itemToShow);
    /** A dismissed menu gives current back; an empty list gives the empty string. */
    juce::String stringFromResult (int menuResult, const juce::String& current, const juce::StringArray& choices);

}

/** Shows the destination menu at the target; onChosen gets the chosen destination 0..125,
    -1 when the menu was dismissed. */
void showDestinationMenu (juce::Component& target, int currentDestination, std::function<void (int)> onChosen);

/** Shows the string menu at the target; onChosen gets the chosen entry, current when the
    menu was dismissed, and the empty string (at once, without a menu) for an empty list. */
void showStringMenu (juce::Component& target, const juce::String& current, const juce::StringArray& choices,
                     std::function<void (const juce::String&)> onChosen);
