#pragma once

#include <juce_core/juce_core.h>

namespace calvet
{

/** The number at the start of a text, as juce::String::getDoubleValue() reads it, for texts
    from files, states and hosts. JUCE gathers an exponent's digits in an int, which overflows
    (undefined behaviour, and a wrong value in practice) beyond nine significant digits: such an
    exponent is read as 999, which gives the infinity or zero the number really is. */
double readNumber (const juce::String& text);

/** readNumber() of an attribute's value, or the default when the element has no such attribute
    or its value is not a finite number ("nan", "inf", "1e999"): a damaged field counts as missing. */
double readNumberAttribute (const juce::XmlElement& element, juce::StringRef name, double defaultValue = 0.0);

/** The number as a float when a float holds it (within +-3e38), else the fallback: a double
    beyond a float's range (or not a number) has no float, and converting it is undefined. */
float toFloatOr (double value, float fallback) noexcept;

} // namespace calvet
