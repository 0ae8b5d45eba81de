/*
 * Reads numbers from text that may be damaged, shortening oversized exponents before JUCE parses
 * them and substituting a default for unusable values.
 */
#include "core/NumberText.h"
#include <cmath>

namespace calvet
{

double readNumber (const juce::String& text)
{
    auto p = text.getCharPointer();
    for (; ! p.isEmpty(); ++p)
    {
        if (*p != 'e' && *p != 'E')
            continue;

        auto digits = p + 1;
        if (*digits == '+' || *digits == '-')
            ++digits;
        // Leading zeros do not count: "1e0000000012" keeps its exponent 12.
        while (*digits == '0')
            ++digits;

        auto end = digits;
        int significant = 0;
        while (end.isDigit())
        {
            ++end;
            ++significant;
        }

        // "1e-12345678901" is cut after the sign and becomes "1e-999", which reads as zero.
        if (significant > 9)
            return (juce::String (text.getCharPointer(), digits) + "999" + juce::String (end)).getDoubleValue();
    }
    return text.getDoubleValue();
}

double readNumberAttribute (const juce::XmlElement& element, juce::StringRef name, double defaultValue)
{
    if (! element.hasAttribute (name))
        return defaultValue;

    const double value = readNumber (element.getStringAttribute (name));
    return std::isfinite (value) ? value : defaultValue;
}

float toFloatOr (double value, float fallback) noexcept
{
    // NaN fails every comparison, so it takes the fallback too.
    return std::abs (value) <= 3.0e38 ? (float) value : fallback;
}

} // namespace calvet
