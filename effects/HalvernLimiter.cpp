#include "effects/HalvernLimiter.h"
#include <cmath>

HalvernLimiter::HalvernLimiter() : calvet::AudioComponent ("Limiter")
{
    setReleaseTime (releaseTimeMs);
}

void HalvernLimiter::prepare (float newSampleRate)
{
    setSampleRate (newSampleRate);
    setReleaseTime (1000.0);
}

void HalvernLimiter::setReleaseTime (double milliseconds)
{
    releaseTimeMs = milliseconds;
    releaseCoefficient = std::exp (-500.0 / (milliseconds * sampleRate));
}

void HalvernLimiter::reset()
{
    envelope = 0.0;
}

void HalvernLimiter::resetGainRamp()
{
    threshold = 1.0;
    envelope = 0.0;
}
