/*
 * Follows the louder channel with an envelope kept across blocks, and scales both channels by
 * threshold over envelope.
 */
#include "effects/HalvernLimiter.h"
#include <cmath>

HalvernLimiter::HalvernLimiter() : calvet::AudioComponent ("Limiter")
{
    setEnabled (true);
    setReleaseTime (1000.0);
}

void HalvernLimiter::prepare (float newSampleRate)
{
    // The release coefficient is computed from sampleRate, so the rate is set first.
    setSampleRate (newSampleRate);
    setReleaseTime (1000.0);
}

void HalvernLimiter::setReleaseTime (double milliseconds)
{
    // 1000 ms at 44100 Hz gives a time constant of 88200 samples, or 2 seconds.
    releaseCoefficient = std::exp (-500.0 / (milliseconds * sampleRate));
}

void HalvernLimiter::processStereo (float* left, float* right, int numSamples)
{
    double env = envelope;
    for (int i = 0; i < numSamples; ++i)
    {
        // A non-finite sample would poison the envelope for good: treat it as silence.
        if (! std::isfinite (left[i]))
            left[i] = 0.0f;
        if (! std::isfinite (right[i]))
            right[i] = 0.0f;
        double peak = juce::jmax (std::abs ((double) left[i]), std::abs ((double) right[i]));
        // This floor keeps the envelope from falling below a constant threshold, so the gain stays
        // at most 1.
        peak = juce::jmax (peak, threshold);
        env = peak > env ? peak : (env - peak) * releaseCoefficient + peak;
        const double gain = threshold / env;
        left[i] = (float) (left[i] * gain);
        right[i] = (float) (right[i] * gain);
    }
    envelope = env;
}
