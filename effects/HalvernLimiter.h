#pragma once

#include "effects/AudioComponent.h"

/** Peak limiter on the instrument's final output: instant attack, exponential release,
    one gain for both channels from the larger magnitude. The output never exceeds
    the threshold, and signals under it pass unchanged once the envelope has fallen. */
class HalvernLimiter : public calvet::AudioComponent
{
public:
    HalvernLimiter();

    /** Host preparation: the rate, then a 1000 ms release. */
    void prepare (float newSampleRate);
    using calvet::AudioComponent::prepare;

    /** The envelope falls with a time constant of twice the given time. */
    void setReleaseTime (double milliseconds);
    void resetGainRamp() noexcept { threshold = 1.0; }
    void processStereo (float* left, float* right, int numSamples) override;

    double threshold = 1.0;
    double envelope = 0.0;
    double releaseCoefficient = 0.0;
};
