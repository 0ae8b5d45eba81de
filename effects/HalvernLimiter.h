#pragma once

#include "effects/AudioComponent.h"

/** Peak limiter on the instrument's final output. The processor runs the
    per-sample gain law itself inside the audio callback; this object keeps the
    threshold, the running envelope and the release coefficient. */
class HalvernLimiter : public calvet::AudioComponent
{
public:
    HalvernLimiter();

    void prepare (float newSampleRate);
    void setReleaseTime (double milliseconds);
    void reset() override;
    void resetGainRamp();

    double threshold = 1.0;
    double envelope = 0.0;
    double releaseCoefficient = 0.0;

private:
    double releaseTimeMs = 1000.0;
};
