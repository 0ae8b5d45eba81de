/*
 * Processes stereo buffers in place with a swept allpass chain, a sine panner and a step gate.
 * Each processStereo first looks up its modulation buffers, where null means unmodulated, then
 * adds their values to the stored settings sample by sample and clamps the result. Filter memory,
 * LFO phase and gate gain live in the objects, so sound continues across block boundaries. The
 * gate reads the host position inside its loop, whereas the panner takes it up in
 * syncToHostPosition, which its processStereo does not call.
 */
#include "effects/units/ModulationEffects.h"
#include <cmath>

namespace calvet
{

namespace
{
constexpr float twoPiApprox = 6.28318f;
}

//==============================================================================
Phaser::Phaser()
{
    // Gives the sweep limits and the phase increment usable values before a host rate arrives;
    // their initialisers are 0.
    Phaser::setSampleRate (44100.0);
}

void Phaser::setSampleRate (double newSampleRate)
{
    AudioComponent::setSampleRate (newSampleRate);
    internalRate = (float) newSampleRate;
    // Sweep limits are frequencies relative to half the sample rate: at 44100 Hz, 1600 Hz becomes
    // about 0.0726 and 440 Hz about 0.0200.
    maximumSweep = 2.0f / internalRate * 1600.0f;
    minimumSweep = 2.0f / internalRate * 440.0f;
    setRampLength (depthRamp, (int) (newSampleRate * 0.03));
    // Keep the rate the parameter set: only its increment depends on the sample rate.
    setRate (rate);
}

void Phaser::setRate (float hz) noexcept
{
    rate = hz;
    phaseIncrement = hz / internalRate * twoPiApprox;
}

void Phaser::clearStages() noexcept
{
    for (auto& z : stageState)
        z = 0.0f;
    lastOutput = 0.0f;
}

float Phaser::processSample (float x)
{
    const float s = std::sin (angle);
    angle += phaseIncrement;
    if (angle >= twoPiApprox)
        angle -= twoPiApprox;

    const float d = (s + 1.0f) * 0.5f * (maximumSweep - minimumSweep) + minimumSweep;
    // Maps the swept frequency to the allpass coefficient; at 44100 Hz it moves between about
    // 0.961 at the low end and 0.865 at the high end.
    const float a = (1.0f - d) / (1.0f + d);

    float y = x + activeFeedback * lastOutput;
    for (int k = 0; k < 6; ++k)
    {
        // One state per stage is enough for a first-order allpass: the output uses the old state,
        // which is then rebuilt from the new output and the input.
        stageCoefficient[k] = a;
        const float in = y;
        y = stageState[k] - a * in;
        stageState[k] = a * y + in;
    }

    lastOutput = std::isfinite (y) ? y : 0.0f;
    return y * depthRamp.getNextValue() + x;
}

void Phaser::processStereo (float* left, float* right, int numSamples)
{
    const float* speedMod = modulationFor (modulationBuffers, destinations[speedDestination]);
    const float* depthMod = modulationFor (modulationBuffers, destinations[depthDestination]);
    const float* feedbackMod = modulationFor (modulationBuffers, destinations[feedbackDestination]);

    for (int i = 0; i < numSamples; ++i)
    {
        // Starts again from the stored feedback for each sample, so modulation offsets do not pile
        // up.
        activeFeedback = feedback;
        if (speedMod != nullptr)
            phaseIncrement = juce::jlimit (0.0f, 2.0f, rate + 2.0f * speedMod[i]) / internalRate * twoPiApprox;
        if (depthMod != nullptr)
            depthRamp.setTarget (juce::jlimit (0.0f, 1.0f, depth + depthMod[i]));
        if (feedbackMod != nullptr)
            activeFeedback = juce::jlimit (0.0f, 0.99f, feedback + feedbackMod[i]);

        // Left has to come before right: both calls advance the same angle, stage memory and depth
        // ramp, so the right result depends on the left sample.
        left[i] = processSample (left[i]);
        right[i] = processSample (right[i]);
    }
}

//==============================================================================
LFOPanner::LFOPanner()
{
    lfo.setFrequency (speed);
}

void LFOPanner::setSampleRate (double newSampleRate)
{
    AudioComponent::setSampleRate (newSampleRate);
    lfo.setSampleRate (newSampleRate);
}

void LFOPanner::setSpeed (float hz) noexcept
{
    lfo.setFrequency (hz);
    speed = hz;
}

void LFOPanner::syncToHostPosition() noexcept
{
    if (hostPosition == nullptr || ! hostPosition->isPlaying || speed <= 0.0f)
        return;

    // One LFO cycle in whole samples. At 44100 Hz and speed 0.5 the period is 88200, so song
    // position 110250 leaves 22050 and gives phase 0.25.
    const auto period = (juce::int64) ((1.0 / speed) * sampleRate + 0.49998998641967773);
    if (period <= 0)
        return;

    float phase = (float) positiveModulo (hostPosition->timeInSamples, period) / (float) period;
    if (phase > 1.0f)
        phase -= 1.0f;
    lfo.phase = lfo.startPhase = phase;
}

void LFOPanner::processStereo (float* left, float* right, int numSamples)
{
    const float* speedMod = modulationFor (modulationBuffers, destinations[speedDestination]);
    const float* depthMod = modulationFor (modulationBuffers, destinations[depthDestination]);

    for (int i = 0; i < numSamples; ++i)
    {
        float depthNow = depth;
        if (speedMod != nullptr)
            lfo.setFrequency (juce::jmax (speedMod[i] + speed, 0.00001f));
        if (depthMod != nullptr)
            depthNow = juce::jlimit (0.0f, 1.0f, depthMod[i] + depth);

        const float s = lfo.getNextSample();
        // Centre is 0.5, where both gains are 1; moving away lowers one side and leaves the other
        // at full level. With s = 0.5 and full depth, c is 0.75, so left drops to 0.5 and right
        // stays at 1.
        const float c = juce::jlimit (0.0f, 1.0f, s * 0.5f * depthNow + 0.5f);
        left[i] *= 2.0f * juce::jmin (1.0f - c, 0.5f);
        right[i] *= 2.0f * juce::jmin (c, 0.5f);
    }
}

//==============================================================================
void TranceGate::setSampleRate (double newSampleRate)
{
    AudioComponent::setSampleRate (newSampleRate);
    internalRate = newSampleRate;
}

float TranceGate::smoothingFor (float v) noexcept
{
    // Falls exponentially as v rises: 0.5 gives about 0.0168 and 1 gives 0, at which the gain
    // would stop moving. The modulated path stops at 0.99999, which keeps the factor above 0.
    return (float) ((std::pow (10000.0, 1.0 - (double) v) - 1.0) * 1.7 / 9999.0);
}

void TranceGate::setSmooth (float value) noexcept
{
    smooth = value;
    smoothing = smoothingFor (value);
}

void TranceGate::setNumSteps (float value) noexcept
{
    numSteps = juce::jlimit (2, maximumSteps, roundHalfToEven (value));
}

int TranceGate::samplesPerStepFor (double rate, float stepSpeed) noexcept
{
    // Written as a negation so that NaN takes this branch along with zero and negative speeds. The
    // minimum of 1 in both returns keeps the step length usable as a divisor.
    if (! (stepSpeed > 0.0f))
        return juce::jmax (1, (int) (rate * 0.25 * 1000.0));
    // A step lasts a quarter of a cycle of stepSpeed: at 44100 Hz, speed 1 gives 11025 samples.
    return juce::jmax (1, (int) (rate / stepSpeed * 0.25 + 0.4999000132083893));
}

void TranceGate::processStereo (float* left, float* right, int numSamples)
{
    const bool playing = hostPosition != nullptr && hostPosition->isPlaying;

    if (! playing && retrigger)
    {
        sampleCounter = 0;
        currentStep = 0;
    }

    samplesPerStep = samplesPerStepFor (internalRate, speed);

    const float* smoothMod = modulationFor (modulationBuffers, destinations[smoothDestination]);
    const float* stepsMod = modulationFor (modulationBuffers, destinations[stepsDestination]);
    const float* speedMod = modulationFor (modulationBuffers, destinations[speedDestination]);

    for (int i = 0; i < numSamples; ++i)
    {
        int steps = juce::jlimit (2, maximumSteps, numSteps);
        if (smoothMod != nullptr)
            smoothing = smoothingFor (juce::jlimit (0.0f, 0.99999f, smoothMod[i] + smooth));
        if (stepsMod != nullptr)
            steps = juce::jlimit (2, maximumSteps, numSteps + roundHalfToEven (14.0 * stepsMod[i]));
        if (speedMod != nullptr)
            samplesPerStep = samplesPerStepFor (internalRate, juce::jlimit (0.4f, 60.0f, speedMod[i] + speed));

        if (playing)
        {
            // The step is derived from the song position, so it survives jumps and loops. With
            // 11025 samples per step and 16 steps the cycle is 176400; position 200000 leaves
            // 23600, which is step 2.
            const juce::int64 cycle = (juce::int64) samplesPerStep * steps;
            currentStep = (int) (positiveModulo (hostPosition->timeInSamples + i, cycle) / samplesPerStep);
        }

        // The step count can drop below the running step between samples.
        if (currentStep >= steps || currentStep < 0)
            currentStep = 0;

        if (stepOutput != nullptr)
            stepOutput->store (currentStep, std::memory_order_relaxed);

        const float level = stepLevels != nullptr ? stepLevels[currentStep] : 1.0f;
        // One-pole smoothing towards the step's level: with a factor of 0.25 and level 1, a gain
        // of 0 moves to 0.25, then 0.4375.
        gain = smoothing * level + (1.0f - smoothing) * gain;

        left[i] *= gain;
        right[i] *= gain;

        // This advance drives the free run; while the host plays, the next sample replaces
        // currentStep with the one from the song position.
        if (++sampleCounter >= samplesPerStep)
        {
            sampleCounter = 0;
            if (++currentStep >= steps)
                currentStep = 0;
        }
    }
}

} // namespace calvet
