#include <gtest/gtest.h>
#include "core/Utilities.h"

TEST (Utilities, DryWetMixIsLinearAndFullAtTheMiddle)
{
    struct Case { float mix, dry, wet; };
    const Case cases[] = {
        { 0.0f, 1.0f, 0.0f },
        { 0.25f, 1.0f, 0.5f },
        { 0.5f, 1.0f, 1.0f },
        { 0.75f, 0.5f, 1.0f },
        { 1.0f, 0.0f, 1.0f },
        { 1.7f, 0.0f, 1.0f },  // clamped to 1
        { -0.2f, 1.0f, 0.0f }, // clamped to 0
    };

    for (auto& c : cases)
    {
        float dry = 0.8f, wet = 0.6f;
        calvet::applyDryWetMix (dry, wet, c.mix);
        EXPECT_FLOAT_EQ (dry, 0.8f * c.dry) << c.mix;
        EXPECT_FLOAT_EQ (wet, 0.6f * c.wet) << c.mix;
    }
}

TEST (Utilities, StoredPathsKeepBackslashesAndSplitBelowTheirFolder)
{
    EXPECT_EQ (calvet::toNativeSeparators ("a/b\\c/d"), "a\\b\\c\\d");
    EXPECT_EQ (calvet::toNativeSeparators ("Factory\\Basic.wt"), "Factory\\Basic.wt");

    EXPECT_EQ (calvet::pathBelowFolder ("C:\\x", "C:\\x\\y\\z.wav"), "y\\z.wav");
    EXPECT_EQ (calvet::pathBelowFolder ("C:\\x", "C:\\x\\"), "");
    EXPECT_EQ (calvet::pathBelowFolder ("C:\\xy", "C:\\x"), "");
    // Characters, not bytes.
    EXPECT_EQ (calvet::pathBelowFolder (juce::CharPointer_UTF8 ("/h\xc3\xa9"), juce::CharPointer_UTF8 ("/h\xc3\xa9/\xc3\xa9t\xc3\xa9.wav")),
               juce::String (juce::CharPointer_UTF8 ("\xc3\xa9t\xc3\xa9.wav")));
}
