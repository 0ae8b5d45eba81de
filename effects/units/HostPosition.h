#pragma once

#include <juce_core/juce_core.h>

namespace calvet
{

/** The part of the host's transport that the panner and the trance gate follow. The
    processor fills one per block from juce::AudioPlayHead::getPosition(). */
struct HostPosition
{
    juce::int64 timeInSamples = 0;
    bool isPlaying = false;
};

/** Remainder in 0..divisor-1 also for negative positions (hosts report pre-roll). */
inline juce::int64 positiveModulo (juce::int64 value, juce::int64 divisor) noexcept
{
    if (divisor <= 0)
        return 0;
    const auto r = value % divisor;
    return r < 0 ? r + divisor : r;
}

/** Rounds half to even, as the parameter bindings expect. */
inline int roundHalfToEven (double value) noexcept
{
    return (int) std::nearbyint (value);
}

/** The destination's buffer in the modulation table, or null when not modulated. */
inline const float* modulationFor (float* const* table, int destination) noexcept
{
    return table != nullptr && destination >= 0 ? table[destination] : nullptr;
}

} // namespace calvet
