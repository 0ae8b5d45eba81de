#pragma once

namespace calvet
{

/** A linear ramp towards a target over a set number of steps. A new target restarts
    the ramp from the current value; a length of 0 jumps at once; setting a length
    stops a running ramp, whose output is then its target. */
struct LinearRamp
{
    float current = 0.0f, target = 0.0f, step = 0.0f;
    int remaining = 0, length = 0;

    void setTarget (float newTarget) noexcept
    {
        if (newTarget == target)
            return;

        target = newTarget;
        remaining = length;

        if (length > 0)
            step = (newTarget - current) / (float) length;
        else
            current = newTarget;
    }

    float next() noexcept
    {
        if (remaining > 0)
        {
            current += step;
            --remaining;
            return current;
        }
        return target;
    }

    void setLength (int newLength) noexcept
    {
        length = newLength;
        remaining = 0;
    }

    /** Jumps to a value with no ramp (used where a rate change resets a setting). */
    void setImmediate (float value) noexcept
    {
        current = target = value;
        remaining = 0;
    }
};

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
