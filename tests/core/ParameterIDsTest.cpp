/*
 * Checks the text of the parameter keys in two ways: a walk over the whole key list for count,
 * repeats and form, and a table that compares composed and plain keys with literal spellings.
 */
#include "core/ParameterIDs.h"
#include <gtest/gtest.h>

// Saved projects and presets name everything by these keys, so a duplicate or a
// malformed key would silently merge or lose saved values.
TEST (ParameterIDs, EveryKeyIsUniqueWellFormedAndCounted)
{
    const auto& keys = ParameterIDs::allKeys();
    // A key added to the list without raising numKeys, or the other way round, ends the test here,
    // before the loop.
    ASSERT_EQ (keys.size(), ParameterIDs::numKeys);

    // The lookup is case-sensitive, so two keys that differ only in letter case count as
    // different.
    juce::StringArray seen;
    for (auto& key : keys)
    {
        EXPECT_FALSE (seen.contains (key)) << key.toStdString() << " is listed twice";
        seen.add (key);
        EXPECT_GE (key.length(), 1) << key.toStdString();
        EXPECT_LE (key.length(), 12) << key.toStdString();
        EXPECT_TRUE (key.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) << key.toStdString();
    }
}

TEST (ParameterIDs, ComposedKeysMatchTheirSavedSpelling)
{
    struct Case { juce::String actual; const char* expected; };
    // effectId puts the rack key straight in front of the effect key, so "efRa" and "reOn" give
    // "efRareOn". Matrix slots run from 1 to 48; 0 and 49 give an empty key.
    const Case cases[] = {
        { ParameterIDs::effectId (ParameterIDs::efRa, ParameterIDs::reOn), "efRareOn" },
        { ParameterIDs::effectId (ParameterIDs::efRa2, ParameterIDs::reOn), "efRa2reOn" },
        { ParameterIDs::effectId (ParameterIDs::efRa, ParameterIDs::eRr), "efRaeRr" },
        { ParameterIDs::effectId (ParameterIDs::efRa2, ParameterIDs::eRr2), "efRa2eRr2" },
        { ParameterIDs::effectId (ParameterIDs::efRa2, ParameterIDs::disDW), "efRa2disDW" },
        { ParameterIDs::matrixAmountId (1), "r1Am" },
        { ParameterIDs::matrixAmountId (10), "r10Am" },
        { ParameterIDs::matrixAmountId (48), "r48Am" },
        { ParameterIDs::matrixAmountId (0), "" },
        { ParameterIDs::matrixAmountId (49), "" },
        { ParameterIDs::o2pit, "o2pit" },
        { ParameterIDs::osPit, "osPit" },
        { ParameterIDs::pnDEp, "pnDEp" },
    };
    for (auto& c : cases)
        EXPECT_EQ (c.actual, juce::String (c.expected));

    for (int n = 1; n <= 48; ++n)
        EXPECT_EQ (juce::String (ParameterIDs::matrixAmountId (n)), "r" + juce::String (n) + "Am");
}
