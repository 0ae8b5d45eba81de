#pragma once

#include "effects/AudioComponent.h"
#include "effects/blocks/LinearRamp.h"
#include "effects/blocks/SineLFO.h"
#include "effects/units/HostPosition.h"

namespace calvet
{

/** Six-stage allpass phaser swept by a sine between 440 Hz and 1600 Hz. Both channels
    run through one chain and one LFO, alternately. */
class Phaser : public AudioComponent
{
public:
    enum Destination { speedDestination, depthDestination, feedbackDestination, numDestinations };

    Phaser();

    float processSample (float x) override;
    void processStereo (float* left, float* right, int numSamples) override;
    void setSampleRate (double newSampleRate) override;

    void setRate (float hz) noexcept;
    void setFeedback (float value) noexcept { feedback = value; }
    void setDepth (float value) noexcept { depth = value; depthRamp.setTarget (value); }
    void clearStages() noexcept;

    int destinations[numDestinations] { -1, -1, -1 };
    const float* const* modulationBuffers = nullptr;
    float stageCoefficient[6] {}, stageState[6] {};
    float internalRate = 44100.0f, minimumSweep = 0.0f, maximumSweep = 0.0f;
    float feedback = 0.7f, angle = 0.0f, phaseIncrement = 0.0f, depth = 1.0f, lastOutput = 0.0f;
    float rate = 0.5f;
    LinearRamp depthRamp;

private:
    float activeFeedback = 0.7f;
};

/** Auto-panner: a sine LFO moves the signal between the channels; while the host plays,
    the LFO's phase follows the song position. */
class LFOPanner : public AudioComponent
{
public:
    enum Destination { speedDestination, depthDestination, numDestinations };

    LFOPanner();

    void processStereo (float* left, float* right, int numSamples) override;
    void setSampleRate (double newSampleRate) override;
    void setSpeed (float hz) noexcept;
    void syncToHostPosition() noexcept;

    int destinations[numDestinations] { -1, -1 };
    const HostPosition* hostPosition = nullptr;
    const float* const* modulationBuffers = nullptr;
    float depth = 1.0f, speed = 0.01f;
    SineLFO lfo;
};

/** Gate of 2 to 16 steps whose levels come from a 16-value array, smoothed by a one-pole
    factor; follows the host position while it plays, free-runs otherwise. */
class TranceGate : public AudioComponent
{
public:
    enum Destination { speedDestination, stepsDestination, smoothDestination, numDestinations };
    static constexpr int maximumSteps = 16;

    void processStereo (float* left, float* right, int numSamples) override;
    void setSampleRate (double newSampleRate) override;

    void setSpeed (float value) noexcept { speed = value; }
    void setSmooth (float value) noexcept;
    void setNumSteps (float value) noexcept;
    static float smoothingFor (float smoothValue) noexcept;
    static int samplesPerStepFor (double rate, float stepSpeed) noexcept;

    int destinations[numDestinations] { -1, -1, -1 };
    const HostPosition* hostPosition = nullptr;
    std::atomic<int>* stepOutput = nullptr;
    const float* const* modulationBuffers = nullptr;
    float speed = 0.001f;
    bool noteFlagLast = false, retrigger = false;
    const float* stepLevels = nullptr;
    float gain = 0.0f;
    int samplesPerStep = 22050, numSteps = 16;
    double internalRate = 44100.0;
    float smoothing = 0.008f, smooth = 0.2f;
    int sampleCounter = 0, currentStep = 0;
};

} // namespace calvet
