#pragma once

#include "effects/AudioComponent.h"
#include "effects/blocks/LinearRamp.h"

/** tanh drive stage. A drive (plus offset) at or below 1 passes the signal unchanged.
    processSample uses drive directly; processStereo follows a ramp towards it. */
class Overdrive : public calvet::AudioComponent
{
public:
    Overdrive();

    float processSample (float x) override;
    void processStereo (float* left, float* right, int numSamples) override;

    void setDrive (float newDrive) noexcept;
    void setRampLength (int samples) noexcept { calvet::setRampLength (driveRamp, samples); }

    float drive = 1.0f;
    float driveOffset = 0.0f;
    /** The processor's name for driveOffset: the "Master Drive" modulation. */
    float& driveModulation = driveOffset;
    calvet::LinearRamp driveRamp;
};
