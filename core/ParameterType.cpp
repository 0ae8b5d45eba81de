/*
 * Converts a parameter's normalised 0..1 value into a real value and display text, and typed text
 * back into 0..1. The base class takes the owner's current value, or the default while there is no
 * owner, and passes it to the virtual conversions of the linear, logarithmic or note-length
 * mapping. Those conversions work on the value passed in, so they can also be asked about values
 * the parameter does not hold. The note-length mapping also depends on a shared tempo record,
 * which it listens to from construction until detach().
 */
#include "core/ParameterType.h"
#include "core/QuixAudioParameter.h"
#include <cmath>

namespace calvet
{

juce::String ParameterType::getText() const
{
    return getTextFor (owner != nullptr ? owner->getValue() : defaultValue);
}

float ParameterType::getRealValue() const
{
    return getRealValueFor (owner != nullptr ? owner->getValue() : defaultValue);
}

//==============================================================================
RangeParameterType::RangeParameterType (float minimum, float maximum, float stepSize, float normalisedDefault)
    : min (minimum), max (maximum), step (stepSize)
{
    defaultValue = normalisedDefault;
}

float RangeParameterType::getRealValueFor (float v) const
{
    float r = min + (max - min) * v;
    if (step > 0.0f)
        r = std::floor ((r - min) / step + 0.5f) * step + min;
    // Rounding to a step can overshoot when the range is no whole number of steps: with 0..10 and
    // step 4, v = 1 rounds to 12 and is cut back to 10.
    return juce::jlimit (min, max, r);
}

juce::String RangeParameterType::getTextFor (float v) const
{
    return juce::String (getRealValueFor (v), 2);
}

float RangeParameterType::getNormalisedForText (const juce::String& text) const
{
    if (max <= min)
        return 0.0f;
    // The result is not snapped here; that happens on reading. With 0..10 and step 4, "5" gives
    // 0.5, which reads back as 4.
    const auto r = (float) QuixAudioParameter::leadingNumber (text);
    return juce::jlimit (0.0f, 1.0f, (r - min) / (max - min));
}

//==============================================================================
FrequencyParameterType::FrequencyParameterType (float defaultHz, float minHz, float maxHz)
    : logMinimum ((double) std::log10 (minHz)), logMaximum ((double) std::log10 (maxHz))
{
    if (defaultHz != -1.0f)
        defaultValue = (float) (((double) std::log10 (defaultHz) - logMinimum) / (logMaximum - logMinimum));
}

float FrequencyParameterType::getRealValueFor (float v) const
{
    // Equal moves of v multiply the frequency by equal factors: for 20 to 20000 Hz, v = 0.5 gives
    // about 632 Hz.
    return (float) std::pow (10.0, (logMaximum - logMinimum) * (double) v + logMinimum);
}

juce::String FrequencyParameterType::getTextFor (float v) const
{
    return juce::String (getRealValueFor (v), 2) + " hz";
}

float FrequencyParameterType::getNormalisedForText (const juce::String& text) const
{
    const double hz = QuixAudioParameter::leadingNumber (text);
    // Zero and negative input has no logarithm, and an empty range would divide by zero; both go
    // to the bottom.
    if (hz <= 0.0 || logMaximum <= logMinimum)
        return 0.0f;
    return (float) juce::jlimit (0.0, 1.0, (std::log10 (hz) - logMinimum) / (logMaximum - logMinimum));
}

//==============================================================================
const double BeatFractionParameterType::lengths[numLengths] = {
    12.0, 8.0, 6.0, 16.0 / 3.0, 4.0, 3.0, 8.0 / 3.0, 2.0, 1.5, 4.0 / 3.0, 1.0,
    0.75, 2.0 / 3.0, 0.5, 0.375, 1.0 / 3.0, 0.25, 0.1875, 1.0 / 6.0, 0.125, 0.09375, 1.0 / 12.0,
    0.0625, 0.046875, 1.0 / 24.0, 0.03125, 0.0234375, 1.0 / 48.0, 0.015625, 0.01171875, 1.0 / 96.0, 0.0078125, 0.00390625
};

// Parallel to lengths, entry by entry. Mode 0 relies on "1/1D" staying at index 8 and "1/64" at
// 28.
const char* const BeatFractionParameterType::names[numLengths] = {
    "8/1D", "8/1", "4/1D", "8/1T", "4/1", "2/1D", "4/1T", "2/1", "1/1D", "2/1T", "1/1",
    "1/2D", "1/1T", "1/2", "1/4D", "1/2T", "1/4", "1/8D", "1/4T", "1/8", "1/16D", "1/8T",
    "1/16", "1/32D", "1/16T", "1/32", "1/64D", "1/32T", "1/64", "1/128D", "1/64T", "1/128", "1/256"
};

BeatFractionParameterType::BeatFractionParameterType (int m, BPMAndTimeSignature* tempoRecord, float normalisedDefault)
    : tempo (tempoRecord), mode (m)
{
    if (normalisedDefault != -1.0f)
        defaultValue = normalisedDefault;

    if (tempo != nullptr)
    {
        tempo->addListener (this);
        listening = true;
    }
}

BeatFractionParameterType::~BeatFractionParameterType()
{
    // The owner deletes its last type after the tempo record is gone, without detach().
}

// The destructor does not unregister, so this must run before the type is dropped while the tempo
// record lives on. A second call does nothing.
void BeatFractionParameterType::detach()
{
    if (listening && tempo != nullptr)
        tempo->removeListener (this);
    listening = false;
}

int BeatFractionParameterType::getIndexFor (float v) const
{
    // An exact half between two steps goes to the lower index.
    if (mode == 1)
        return (int) (v * 32.0f + 0.4999f);
    // For example, v = 0.53 gives 10.6 + 8.4999, cut to 19, which is "1/8".
    if (mode == 0)
        return (int) (v * 20.0f + 8.4999f);
    return -1;
}

juce::String BeatFractionParameterType::getTextFor (float v) const
{
    const int index = getIndexFor (v);
    return juce::isPositiveAndBelow (index, numLengths) ? juce::String (names[index]) : juce::String();
}

float BeatFractionParameterType::getRealValueFor (float v) const
{
    const int index = getIndexFor (v);
    if (! juce::isPositiveAndBelow (index, numLengths) || tempo == nullptr)
        return 0.0f;

    const double bpm = tempo->getBpm();
    const double denominator = (double) tempo->getDenominator();
    // Beat seconds times the denominator give the time for length 1.0; the numerator plays no
    // part. At 120 bpm over 4 that is 2 s, so "1/4" lasts 0.5 s and yields 2 Hz.
    return (float) (1.0 / ((60.0 / bpm) * denominator * lengths[index]));
}

float BeatFractionParameterType::getNormalisedForText (const juce::String& text) const
{
    const auto wanted = text.trim();
    const int first = mode == 1 ? 0 : 8;
    const int last = mode == 1 ? 32 : 28;
    if (mode != 0 && mode != 1)
        return defaultValue;

    // The inverse of getIndexFor: in mode 0, "1/4" at index 16 gives 8 / 20 = 0.4, which selects
    // 16 again. Unknown names fall through to the default.
    for (int i = first; i <= last; ++i)
        if (wanted.equalsIgnoreCase (names[i]))
            return (float) (i - first) / (float) (last - first);

    return defaultValue;
}

// The normalised value stays the same, but the rate derived from it moves with the tempo.
void BeatFractionParameterType::tempoChanged (double, int, int)
{
    if (owner != nullptr)
        owner->sendValueToCallbacks();
}

} // namespace calvet
