/*
 * Applies tanh gain either from the drive value at once, per sample, or from a ramp, per stereo
 * block.
 */
#include "effects/Overdrive.h"
#include <cmath>

Overdrive::Overdrive()
{
    driveRamp.setCurrentAndTarget (1.0f);
    // 1323 samples last 30 ms at 44100 Hz.
    calvet::setRampLength (driveRamp, 1323);
}

void Overdrive::setDrive (float newDrive) noexcept
{
    drive = newDrive;
    driveRamp.setTarget (newDrive);
}

float Overdrive::processSample (float x)
{
    const float a = drive + driveOffset;
    return a > 1.0f ? std::tanh (a * x) : x;
}

void Overdrive::processStereo (float* left, float* right, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        // Advanced once per frame, so both channels share one gain and the ramp moves on even
        // while the signal passes unchanged.
        const float b = driveRamp.getNextValue() + driveOffset;
        if (b > 1.0f)
        {
            left[i] = std::tanh (b * left[i]);
            right[i] = std::tanh (b * right[i]);
        }
    }
}
