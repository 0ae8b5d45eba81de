#include "gui/effects/EffectTabDrag.h"

namespace EffectTabDrag
{
int rowAt (int y, int tabHeight, int numRows) noexcept
{
    if (tabHeight <= 0 || numRows <= 0)
        return 0;

    // Integer division rounds towards zero; a press above the list must not land on
    // row 0 by accident of rounding, so clamp after dividing the way the list is laid out.
    const int row = (int) std::floor ((double) y / tabHeight) - 1;
    return juce::jlimit (0, numRows - 1, row);
}

int rowForTabTop (int top, int tabHeight, int numRows) noexcept
{
    return rowAt (top + tabHeight / 2, tabHeight, numRows);
}

juce::Array<int> moved (const juce::Array<int>& order, int from, int to)
{
    auto result = order;
    const int n = result.size();
    if (n == 0)
        return result;

    result.move (juce::jlimit (0, n - 1, from), juce::jlimit (0, n - 1, to));
    return result;
}
} // namespace EffectTabDrag
