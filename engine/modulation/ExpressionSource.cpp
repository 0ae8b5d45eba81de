/*
 * Maps an input level through a curve table and plays it out sample by sample. setInput stores the
 * looked-up level as the target together with the ramp step; getNextValue advances the ramp and
 * applies the polarity, and both render methods build on it. The ramp length starts at 0, so new
 * levels are jumped to until setSampleRate has run.
 */
#include "engine/modulation/ExpressionSource.h"
#include <cstring>

#include <algorithm>
#include <cmath>

namespace calvet
{

const juce::StringArray& ExpressionSource::getInputNames()
{
    static const juce::StringArray names { "---", "Velocity", "Pressure (After Touch)", "Modulation Wheel",
                                           "Keyboard Tracking", "MPE Slide (CC 74)", "MPE Glide (Pitch Bend)",
                                           "MPE Lift (Note Off Velocity)", "MPE Strike (Note On Velocity)",
                                           "MPE Press (After Touch)" };
    return names;
}

juce::String ExpressionSource::getInputName (int inputType)
{
    const auto& names = getInputNames();
    return juce::isPositiveAndBelow (inputType, names.size()) ? names[inputType] : names[off];
}

int ExpressionSource::getInputType() const noexcept
{
    return curve != nullptr ? curve->source.load (std::memory_order_relaxed) : off;
}

void ExpressionSource::setSampleRate (double newSampleRate) noexcept
{
    if (! (newSampleRate > 0.0))
        return;

    sampleRate = newSampleRate;
    // 44100 Hz gives 882 samples and 48000 Hz gives 960; below 50 Hz the length is 0 and setInput
    // jumps.
    rampLength = (int) std::floor (newSampleRate * rampSeconds);
    current = target;
    remaining = 0;
}

void ExpressionSource::setInput (float input, bool smooth) noexcept
{
    // The input indexes the table: keep it inside, whatever a controller sends.
    const float x = std::isfinite (input) ? juce::jlimit (0.0f, 1.0f, input) : 0.0f;
    smoothing = smooth;

    if (curve == nullptr)
        return;

    curve->playheadPosition = x;
    // The cast truncates: 0.5 reads entry 127, and only an input of 1.0 reaches entry 255.
    const float y = curve->getLookupValue ((int) (x * 255.0f));
    curve->currentValue = y;

    // A repeated level must not restart a ramp that is already on its way.
    if (y == target)
        return;

    target = y;

    if (rampLength > 0)
    {
        remaining = rampLength;
        // Starts from current, not from the old target, so a change in mid-ramp makes no jump: 0.2
        // to 1.0 over 882 samples steps by about 0.0009.
        step = (y - current) / (float) rampLength;
    }
    else
    {
        current = y;
        remaining = 0;
    }
}

float ExpressionSource::getNextValue() noexcept
{
    if (getInputType() == off)
        return 0.0f;

    float value = target;

    if (smoothing && remaining > 0)
    {
        // The last step takes the target itself, so rounding in the summed steps leaves no offset.
        if (--remaining > 0)
            current += step;
        else
            current = target;

        value = current;
    }

    // A level of 0.25 leaves as -0.75 (negative), -0.5 (bipolar) or 0.25.
    switch (curve->polarity.load (std::memory_order_relaxed))
    {
        case EnvelopeStages::negative: return value - 1.0f;
        case EnvelopeStages::bipolar:  return 2.0f * value - 1.0f;
        default:                       return value;
    }
}

int ExpressionSource::renderRamp (float* out, int count) noexcept
{
    // The ramp steps sample by sample; once it is over (or without smoothing) the value holds.
    int n = 0;
    if (smoothing)
        for (; n < count && remaining > 0; ++n)
            out[n] = getNextValue();
    return n;
}

void ExpressionSource::renderInto (float* out, int count) noexcept
{
    if (count <= 0)
        return;

    if (getInputType() == off)
    {
        std::fill (out, out + count, 0.0f);
        return;
    }

    const int n = renderRamp (out, count);
    if (n < count)
    {
        // One call serves the whole rest: with no ramp running, getNextValue changes no state.
        const float held = getNextValue();
        std::fill (out + n, out + count, held);
    }
}

void ExpressionSource::renderIntoBuffer (int start, int count) noexcept
{
    start = std::clamp (start, 0, bufferSize);
    count = std::clamp (count, 0, bufferSize - start);
    if (count <= 0)
        return;

    float* const out = buffer + start;
    const int n = getInputType() != off ? renderRamp (out, count) : 0;

    const int end = start + count;
    if (n > 0 && start + n > heldFrom && start < heldTo)
        heldTo = heldFrom; // the ramp overwrote part of the held run

    if (n == count)
        return;

    const float held = getNextValue();
    const int from = start + n;
    // Compared as bits, so 0.0 and -0.0 differ. With 0..512 held, the same value over 128..256 is
    // skipped, but over 512..1024 it is written.
    const bool alreadyThere = std::memcmp (&held, &heldValue, sizeof (float)) == 0 && from >= heldFrom && end <= heldTo;
    if (alreadyThere)
        return;

    std::fill (out + n, out + count, held);
    // Only one run is tracked, so the new one replaces the old even where they touch.
    heldFrom = from;
    heldTo = end;
    heldValue = held;
}

} // namespace calvet
