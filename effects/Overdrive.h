#pragma once

#include "effects/AudioComponent.h"

/** tanh waveshaper. Drive at or below 1 passes the signal through unchanged. */
class Overdrive : public calvet::AudioComponent
{
public:
    Overdrive();

    float processSample (float x) override;
    void processStereo (float* left, float* right, int numSamples) override;

    void setDrive (float newDrive);
    void setDriveModulation (float modulation) noexcept { driveModulation = modulation; }
    void setRampLength (int samples) noexcept { ramp.length = samples; }

    float drive = 1.0f;
    float driveModulation = 0.0f;

    struct Ramp
    {
        float current = 1.0f, target = 1.0f, step = 0.0f;
        int remaining = 0, length = 1323;

        void setTarget (float newTarget) noexcept;
        float next() noexcept;
    } ramp;
};
