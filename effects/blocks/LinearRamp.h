#pragma once

#include "engine/voice/LinearRamp.h"

namespace calvet
{

/** Sets a ramp's length in steps and stops it where it is: its output is then its
    target, and the next new target ramps from the current value. */
inline void setRampLength (LinearRamp& ramp, int newLength) noexcept
{
    ramp.length = newLength;
    ramp.countdown = 0;
}

/** One-pole lowpass: y := (1 - c) x + c y. */
struct OnePoleFilter
{
    float coefficient = 0.0f, state = 0.0f;

    float process (float x) noexcept
    {
        state = (1.0f - coefficient) * x + coefficient * state;
        return state;
    }
};

} // namespace calvet
