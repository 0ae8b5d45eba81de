/*
 * Compresses a stereo pair with one gain shared by both channels. For each sample the input gain
 * is applied, each detector follows its channel's magnitude, and computeGainDb() turns the mean
 * envelope into a gain. That gain is applied to audio read from a ring buffer, followed by
 * saturation and makeup gain. The setters turn milliseconds into detector coefficients and a ring
 * length, so the times are converted again when the sample rate changes, and the detector times
 * also when the analog mode does.
 */
#include "effects/units/QuixCompressor.h"
#include "effects/units/HostPosition.h"
#include <cmath>

namespace calvet
{

double LevelDetector::coefficientFor (double milliseconds) const noexcept
{
    // Both constants are negative, so a positive time gives a factor between 0 and 1. At 44100 Hz
    // a digital time of 10 ms spans 441 samples: exp (-2.3026 / 441) is about 0.9948, and 441 such
    // steps leave 0.1 of the distance.
    return std::exp (1000.0 / (milliseconds * sampleRate) * (analogMode ? analogTimeConstant : digitalTimeConstant));
}

double LevelDetector::process (double x) noexcept
{
    const double m = std::abs (x);
    const double c = m > envelope ? attackCoefficient : releaseCoefficient;
    // c is the share of the old distance to m that remains: from envelope 0 with m = 1 and c = 0.9
    // the results are 0.1, then 0.19.
    envelope = (envelope - m) * c + m;
    // processStereo() averages the two results and takes the logarithm itself, so it needs the
    // linear output.
    if (outputDecibels)
        return envelope > 0.0 ? 20.0 * std::log10 (envelope) : -96.0;
    return envelope;
}

QuixCompressor::QuixCompressor()
{
    for (auto& d : destinations)
        d = -1;
    lookaheadBuffer.clear();
    // Also computes the attack and release coefficients, which start at 0, and gives both
    // detectors the compressor's mode.
    setAnalogMode (false);
}

void QuixCompressor::setSampleRate (double newSampleRate)
{
    // Times follow the host rate, so attack, release and lookahead mean the same
    // milliseconds at any rate.
    AudioComponent::setSampleRate (newSampleRate);
    leftDetector.sampleRate = rightDetector.sampleRate = newSampleRate;
    internalRate = (float) newSampleRate;
    // These conversions read the rates stored above, so they must follow them. setLookahead() also
    // drops the audio still in the ring.
    setAttack (attackTime);
    setRelease (releaseTime);
    setLookahead (lookaheadMs);
}

void QuixCompressor::setAttack (float milliseconds)
{
    attackTime = milliseconds;
    leftDetector.attackCoefficient = leftDetector.coefficientFor (milliseconds);
    rightDetector.attackCoefficient = rightDetector.coefficientFor (milliseconds);
}

void QuixCompressor::setRelease (float milliseconds)
{
    releaseTime = milliseconds;
    leftDetector.releaseCoefficient = leftDetector.coefficientFor (milliseconds);
    rightDetector.releaseCoefficient = rightDetector.coefficientFor (milliseconds);
}

void QuixCompressor::setAnalogMode (bool analog)
{
    analogMode = analog;
    leftDetector.analogMode = rightDetector.analogMode = analog;
    setAttack (attackTime);
    setRelease (releaseTime);
}

void QuixCompressor::setLookahead (float milliseconds)
{
    lookaheadMs = milliseconds;
    // The inner cast drops fractions of a millisecond: 2.9 ms counts as 2, which is 88 samples at
    // 44100 Hz.
    const int samples = (int) ((float) (int) milliseconds * 0.001f * internalRate);
    lookahead = juce::jlimit (0, lookaheadCapacity - 1, samples);
    clearLookahead();
}

void QuixCompressor::clearLookahead() noexcept
{
    lookaheadBuffer.clear();
    writePosition = 0;
}

double QuixCompressor::computeGainDb (double levelDb, double t, double r) const noexcept
{
    // Ratio 4 gives a slope of 0.75, so with t = -20 a level of -8 yields -9 dB. Ratio 1 gives 0,
    // no reduction.
    double slope = 1.0 - 1.0 / r;

    if (softKnee)
    {
        const double w = analogMode ? 10.0 : 6.0;
        const double lower = t - w;
        // With t = -20 and w = 6 the knee runs from -26 to -14. A level of -17 scales the slope by
        // 9/12, so ratio 4 yields about -1.69 dB instead of -2.25.
        const double denominator = juce::jmin (t + w, 0.0) - lower;
        // With the threshold at or above the knee width the knee has no room below
        // 0 dB: the hard knee applies.
        if (denominator > 0.0 && levelDb > lower && levelDb < t + w)
            slope = slope * (levelDb - lower) / denominator;
    }

    // Below the threshold the product is positive; the limit makes it 0 dB, so quiet input is not
    // boosted.
    return juce::jmin ((t - levelDb) * slope, 0.0);
}

void QuixCompressor::processStereo (float* left, float* right, int numSamples)
{
    const float* mods[numDestinations];
    for (int d = 0; d < numDestinations; ++d)
        mods[d] = modulationFor (modulationBuffers, destinations[d]);

    for (int i = 0; i < numSamples; ++i)
    {
        double gIn = inputGain, gOut = makeupGain, sat = saturation;
        double thresholdOffset = 0.0, ratioOffset = 0.0;

        if (mods[inputGainDestination] != nullptr)
            gIn = juce::jmax (gIn + mods[inputGainDestination][i], 0.0);
        if (mods[attackDestination] != nullptr)
        {
            // The lower limit keeps the divisor in coefficientFor() above zero.
            const double a = juce::jlimit (0.00001, 300.0, (double) mods[attackDestination][i] * 299.0 + attackTime);
            leftDetector.attackCoefficient = leftDetector.coefficientFor (a);
            rightDetector.attackCoefficient = rightDetector.coefficientFor (a);
        }
        if (mods[releaseDestination] != nullptr)
        {
            const double r = juce::jlimit (0.001, 999.0, (double) mods[releaseDestination][i] * 999.0 + releaseTime);
            leftDetector.releaseCoefficient = leftDetector.coefficientFor (r);
            rightDetector.releaseCoefficient = rightDetector.coefficientFor (r);
        }
        if (mods[thresholdDestination] != nullptr)
            thresholdOffset = mods[thresholdDestination][i];
        if (mods[ratioDestination] != nullptr)
            ratioOffset = mods[ratioDestination][i];
        if (mods[makeupGainDestination] != nullptr)
            gOut = juce::jlimit (0.0, 24.0, (double) mods[makeupGainDestination][i] * 23.0 + gOut);
        if (mods[saturationDestination] != nullptr)
            sat = juce::jlimit (0.0, 1.0, sat + mods[saturationDestination][i]);

        const double xL = gIn * left[i];
        const double xR = gIn * right[i];
        const double level = (leftDetector.process (xL) + rightDetector.process (xR)) * 0.5;
        const double levelDb = level > 0.0 ? 20.0 * std::log10 (level) : -96.0;

        const double r = juce::jlimit (1.0, 40.0, ratio + ratioOffset * 40.0);
        const double t = threshold + thresholdOffset * 46.0;
        const double gain = std::pow (10.0, computeGainDb (levelDb, t, r) * 0.05);

        // Read before the write below: the slot still holds the input of one lap ago, so a gain
        // computed from the current input acts on older audio and can fall before a peak comes
        // out.
        float outL = (float) (lookaheadBuffer.getSample (0, writePosition) * gain);
        float outR = (float) (lookaheadBuffer.getSample (1, writePosition) * gain);

        if (sat > 0.0)
        {
            const float k = (float) sat + 0.00000001f;
            // The curve peaks at 1 / k where k * outL reaches 2, then falls: with k = 1, an input
            // of 1 gives 0.8, 2 gives 1 before the limit and 4 gives 0.8 again.
            outL = juce::jlimit (-0.99999f, 0.99999f, outL / (1.0f + 0.25f * (k * outL) * (k * outL)));
            outR = juce::jlimit (-0.99999f, 0.99999f, outR / (1.0f + 0.25f * (k * outR) * (k * outR)));
        }

        left[i] = outL * (float) gOut;
        right[i] = outR * (float) gOut;

        lookaheadBuffer.setSample (0, writePosition, (float) xL);
        lookaheadBuffer.setSample (1, writePosition, (float) xR);
        // One lap is the lookahead in samples. Values of 0 and 1 both hold the position at 0, a
        // delay of one sample.
        writePosition = writePosition + 1 < lookahead ? writePosition + 1 : 0;
    }
}

} // namespace calvet
