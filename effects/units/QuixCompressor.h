#pragma once

#include "effects/AudioComponent.h"

namespace calvet
{

/** Envelope follower of one channel: attack while the input rises above it, release
    otherwise; the analog law covers 63.2 % of a step in the set time, the digital 90 %. */
struct LevelDetector
{
    double sampleRate = 44100.0;
    double attackCoefficient = 0.0, releaseCoefficient = 0.0;
    double envelope = 0.0;
    double analogTimeConstant = -0.9996723408132061;
    double digitalTimeConstant = -2.3025850929940455;
    bool analogMode = true;
    bool outputDecibels = false;

    double coefficientFor (double milliseconds) const noexcept;
    double process (double x) noexcept;
};

/** Stereo-linked feed-forward compressor: input gain, threshold, ratio, soft or hard
    knee, attack/release detectors, lookahead, a soft saturator and makeup gain. */
class QuixCompressor : public AudioComponent
{
public:
    enum Destination { inputGainDestination, thresholdDestination, ratioDestination, attackDestination,
                       releaseDestination, saturationDestination, makeupGainDestination, numDestinations };

    static constexpr int lookaheadCapacity = 4000;

    QuixCompressor();

    void processStereo (float* left, float* right, int numSamples) override;
    void setSampleRate (double newSampleRate) override;

    void setAttack (float milliseconds);
    void setRelease (float milliseconds);
    void setAnalogMode (bool analog);
    void setLookahead (float milliseconds);
    void clearLookahead() noexcept;

    /** Gain in dB for a detector level in dB, with the current knee and mode. */
    double computeGainDb (double levelDb, double thresholdDb, double ratioValue) const noexcept;

    int destinations[numDestinations];
    const float* const* modulationBuffers = nullptr;
    LevelDetector leftDetector, rightDetector;
    juce::AudioBuffer<float> lookaheadBuffer { 2, lookaheadCapacity };
    int lookahead = 0, writePosition = 0;
    float internalRate = 44100.0f;
    float threshold = 0.0f, ratio = 1.0f;
    bool softKnee = false, analogMode = false;
    float inputGain = 1.0f, makeupGain = 1.0f, saturation = 1.0f;
    float attackTime = 1.0f, releaseTime = 300.0f, lookaheadMs = 0.0f;
};

} // namespace calvet
