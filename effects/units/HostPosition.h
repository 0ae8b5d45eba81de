#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <cmath>

namespace calvet
{

/** The host's transport record the panner and the gate follow (timeInSamples and
    isPlaying); the processor fills one per block from AudioPlayHead::getPosition(). */
using HostPosition = juce::AudioPlayHead::CurrentPositionInfo;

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
inline const float* modulationFor (const float* const* table, int destination) noexcept
{
    return table != nullptr && destination >= 0 ? table[destination] : nullptr;
}

} // namespace calvet
