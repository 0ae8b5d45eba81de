#pragma once

namespace calvet
{

/** A value that moves to its target in equal per-sample steps over a fixed number of
    samples. Setting the same target again does nothing; a length of 0 or less jumps. */
struct LinearRamp
{
    float current = 0.0f;
    float target = 0.0f;
    float step = 0.0f;
    int countdown = 0;
    int length = 0;

    void setTarget (float newTarget) noexcept
    {
        if (newTarget == target)
            return;

        target = newTarget;

        if (length <= 0)
        {
            current = target;
            countdown = 0;
            step = 0.0f;
            return;
        }

        countdown = length;
        step = (target - current) / (float) length;
    }

    /** Jumps to a value with no ramp in progress. */
    void setCurrentAndTarget (float value) noexcept
    {
        current = target = value;
        countdown = 0;
        step = 0.0f;
    }

    float getNextValue() noexcept
    {
        if (countdown > 0)
        {
            current += step;
            --countdown;
            return current;
        }

        return target;
    }

    bool isRamping() const noexcept { return countdown > 0; }
};

} // namespace calvet
