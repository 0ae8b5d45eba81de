#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** The popup menus of the modulation pages: the 126 modulation destinations grouped by
    section, and a flat menu of strings (the matrix page's sources).

    Each menu is built by one function and its result read by another, so tests walk the
    built menu and feed a chosen item ID back without showing anything. The show
    functions build, show modally at the target and read the result. */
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

    /** Shows a built menu at the target and returns the chosen item ID (0 when dismissed).
        Replaced by tests, which pick an item of the menu they are given. */
    using Runner = std::function<int (const juce::PopupMenu&, juce::Component& target, int itemToShow)>;
    void setRunner (Runner);
    int run (const juce::PopupMenu&, juce::Component& target, int itemToShow = 0);
}

/** Shows the destination menu at the target: the chosen destination 0..125, -1 when dismissed. */
int showDestinationMenu (juce::Component& target, int currentDestination);

/** Shows the string menu at the target: the chosen entry, current when dismissed, and
    the empty string (without a menu) for an empty list. */
juce::String showStringMenu (juce::Component& target, const juce::String& current, const juce::StringArray& choices);
