/*
 * Runs a table of names through calvet::displayName: a name within the limit must come back
 * unchanged, a longer one cut to exactly the limit, ellipsis included.
 */
#include "gui/frame/DisplayName.h"
#include "core/InputLimits.h"
#include <gtest/gtest.h>

TEST (DisplayName, NamesLongerThanTheLimitAreCutBeforeLayout)
{
    constexpr int limit = calvet::inputlimits::maxDisplayNameCharacters;
    const juce::String ellipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);

    struct Case { juce::String name; juce::String shown; };
    const juce::String accented = juce::String::charToString ((juce::juce_wchar) 0xe9);
    // The ellipsis uses up one allowed character, so limit + 1 letters become limit - 1 letters
    // plus the ellipsis. The accented letter takes two bytes in UTF-8, so a cut counted in bytes
    // would fail the last case.
    const Case cases[] = {
        { "", "" },
        { "Soft Keys", "Soft Keys" },
        { juce::String::repeatedString ("a", limit), juce::String::repeatedString ("a", limit) },
        { juce::String::repeatedString ("a", limit + 1), juce::String::repeatedString ("a", limit - 1) + ellipsis },
        { juce::String::repeatedString (accented, 10 * 1024 * 1024), juce::String::repeatedString (accented, limit - 1) + ellipsis },
    };

    for (const auto& c : cases)
    {
        const auto shown = calvet::displayName (c.name);
        // The input's length in the message tells which case failed.
        EXPECT_EQ (shown, c.shown) << c.name.length();
        EXPECT_LE (shown.length(), limit);
    }
}
