/*
 * Checks that text is read as a double the way JUCE reads it, with exponents too long for an int
 * giving infinity or zero, and that an XML attribute that is absent or not finite gives the
 * caller's default.
 */
#include <gtest/gtest.h>
#include "core/NumberText.h"
#include <cmath>

TEST (NumberText, ReadsAsJuceDoesWithoutOverflowingLongExponents)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { const char* text; double value; };
    // Leading space is skipped and reading stops at the first character that cannot belong to the
    // number, so " 1e-3,7" gives 0.001 and "12abc" gives 12.
    const Case cases[] = {
        { "0.5", 0.5 }, { "-2.25e2", -225.0 }, { " 1e-3,7", 0.001 }, { "12abc", 12.0 }, { "", 0.0 },
        { "1e0000000000002", 100.0 },                   // leading zeros are not significant
        { "1e999", inf }, { "-1E98888888888888888888", -inf }, { "1e-98888888888", 0.0 },
        { "3e+4294967296", inf },                        // 2^32: wraps to 0 inside JUCE's int
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (calvet::readNumber (c.text), c.value) << c.text;

    juce::XmlElement element ("e");
    element.setAttribute ("big", "1e12345678901");
    element.setAttribute ("small", "-1e12345678901");
    element.setAttribute ("nan", "nan");
    element.setAttribute ("fine", "1e300");
    // A field from a file that is no finite number counts as missing.
    EXPECT_EQ (calvet::readNumberAttribute (element, "big", 1.0), 1.0);
    EXPECT_EQ (calvet::readNumberAttribute (element, "small", 2.0), 2.0);
    EXPECT_EQ (calvet::readNumberAttribute (element, "nan", 3.0), 3.0);
    EXPECT_EQ (calvet::readNumberAttribute (element, "fine", 3.0), 1e300);
    EXPECT_EQ (calvet::readNumberAttribute (element, "absent", 1.5), 1.5);
}
