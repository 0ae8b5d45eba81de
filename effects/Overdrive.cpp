#include "effects/Overdrive.h"
#include <cmath>

void Overdrive::Ramp::setTarget (float newTarget) noexcept
{
    if (newTarget == target)
        return;

    target = newTarget;

    if (length <= 0)
    {
        current = target;
        remaining = 0;
        step = 0.0f;
        return;
    }

    remaining = length;
    step = (target - current) / (float) length;
}

float Overdrive::Ramp::next() noexcept
{
    if (remaining > 0)
    {
        current += step;
        if (--remaining == 0)
            current = target;
    }
    return current;
}

Overdrive::Overdrive() = default;

void Overdrive::setDrive (float newDrive)
{
    drive = newDrive;
    ramp.setTarget (newDrive);
}

float Overdrive::processSample (float x)
{
    const float g = drive + driveModulation;
    return g > 1.0f ? std::tanh (g * x) : x;
}

void Overdrive::processStereo (float* left, float* right, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float g = ramp.next() + driveModulation;
        if (g > 1.0f)
        {
            left[i] = std::tanh (g * left[i]);
            right[i] = std::tanh (g * right[i]);
        }
    }
}
