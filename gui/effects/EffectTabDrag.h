#pragma once

#include <juce_core/juce_core.h>

/** The arithmetic of dragging an effect tab up or down the rack panel's list.

    The list's rows are tabHeight pixels tall and start one row below the top of the
    page (the first row holds the input selector). Positions are in page pixels. */
namespace EffectTabDrag
{
/** The list row under a press at y: clamped to the list, so a press above the first
    row picks row 0 and one on the empty strip below the list picks the last row. */
int rowAt (int y, int tabHeight, int numRows) noexcept;

/** The row that a dragged tab whose top edge is at 'top' belongs to, judged by the
    tab's centre; clamped to the list. */
int rowForTabTop (int top, int tabHeight, int numRows) noexcept;

/** The order after the entry at position 'from' has been taken out and put back at
    'to' (both clamped to the list); the result holds the same entries, so a
    permutation stays a permutation. */
juce::Array<int> moved (const juce::Array<int>& order, int from, int to);
} // namespace EffectTabDrag
