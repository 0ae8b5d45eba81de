#include "core/FloatArrayParameter.h"
#include "core/NumberText.h"
#include <cmath>
#include <cstdio>

namespace calvet
{

namespace
{
    // Hundredths texts are kept within +-2^23, where every whole number and its neighbours
    // read as distinct floats, so the text a value came from can always be found again.
    constexpr int largestHundredths = 1 << 23;

    float readHundredths (int hundredths) noexcept
    {
        return (float) juce::jlimit (-largestHundredths, largestHundredths, hundredths) * 0.01f;
    }

    int writeHundredths (float value) noexcept
    {
        // Single-precision product, cut towards zero: 0.71 gives 71. A value read back from
        // "5" is 0.05f, whose product is 4.9999995: the small bias keeps it at 5.
        const float hundredths = value * 100.0f;
        const float biased = hundredths + (hundredths < 0.0f ? -1.0e-3f : 1.0e-3f);
        // A damaged text can hold values whose product no int holds.
        if (! std::isfinite (biased))
            return 0;
        const int cut = (int) juce::jlimit ((float) -largestHundredths, (float) largestHundredths, biased);

        // A value read from a text saves as that text, however large: the bias alone is too
        // small once the product's rounding error passes it (233334 read back gave 233333).
        for (int candidate : { cut, cut - 1, cut + 1 })
            if (readHundredths (candidate) == value)
                return candidate;
        return cut;
    }
}

FloatArrayParameter::FloatArrayParameter (const juce::String& arrayId, int numValues, float initialValue, bool full)
    : id (arrayId), fullPrecision (full), length (juce::jmax (0, numValues))
{
    buffer.allocate ((size_t) length + 4, false);
    for (int i = 0; i < length + 4; ++i)
        buffer[i] = initialValue;

    auto address = reinterpret_cast<juce::pointer_sized_uint> (buffer.get());
    values = buffer.get() + ((16 - (address & 15)) & 15) / sizeof (float);
}

void FloatArrayParameter::addListener (Listener* l)
{
    if (l != nullptr)
        listeners.addIfNotAlreadyThere (l);
}

void FloatArrayParameter::removeListener (Listener* l)
{
    listeners.removeFirstMatchingValue (l);
}

void FloatArrayParameter::notifyListeners()
{
    for (int i = listeners.size(); --i >= 0;)
        if (i < listeners.size())
            listeners.getUnchecked (i)->floatArrayChanged (this);
}

void FloatArrayParameter::setValueAt (int index, float value)
{
    const juce::ScopedLock sl (lock);
    if (! juce::isPositiveAndBelow (index, length))
        return;
    values[index] = value;
    notifyListeners();
}

juce::String FloatArrayParameter::toString() const
{
    // A save on one thread while an editor rewrites the array on another reads one
    // consistent array, not a mix of the old and the new values.
    const juce::ScopedLock sl (lock);
    juce::String text;
    text.preallocateBytes ((size_t) length * (fullPrecision ? 12 : 4));

    for (int i = 0; i < length; ++i)
    {
        if (i > 0)
            text << ',';

        if (fullPrecision)
        {
            // A negative zero is written as "0": "-0" reads back as +0, so its save would
            // not load back to the same text.
            char number[32];
            std::snprintf (number, sizeof (number), "%g", (double) values[i] + 0.0);
            text << number;
        }
        else
        {
            text << writeHundredths (values[i]);
        }
    }
    return text;
}

void FloatArrayParameter::setFromString (const juce::String& text)
{
    if (text.isEmpty())
        return;
    const juce::ScopedLock sl (lock);

    int index = 0;
    auto p = text.getCharPointer();

    while (index < length)
    {
        auto end = p;
        while (! end.isEmpty() && *end != ',')
            ++end;

        const juce::String piece (p, end);
        if (fullPrecision)
        {
            const auto number = piece.trimStart().initialSectionContainingOnly ("+-0123456789.eE");
            // Read as double: JUCE's float reading converts out-of-range doubles to float, which is undefined.
            const double read = number.containsAnyOf ("0123456789") ? readNumber (number) : 0.0;
            // "1e999" reads as infinity, which the audio-thread readers would turn into NaN:
            // like any number beyond a float, it reads as 0.
            values[index] = toFloatOr (read, 0.0f);
        }
        else
        {
            values[index] = readHundredths (piece.getIntValue());
        }
        ++index;

        if (end.isEmpty())
            break;
        p = end + 1;
    }

    notifyListeners();
}

} // namespace calvet
