/*
 * Declares a modulated chorus and a feedback delay that share one scheme. Setters and public
 * fields hold the base settings, a block call combines them with optional per-sample modulation,
 * and the destinations arrays, indexed by each class's enum, choose the modulation source. The
 * delay keeps base values apart from the working values its loop uses, and the setters update
 * both.
 */
#pragma once

#include "effects/AudioComponent.h"
#include "effects/blocks/InterpolatedDelay.h"
#include "effects/blocks/LinearRamp.h"
#include "effects/blocks/SineLFO.h"
#include <vector>

namespace calvet
{

/** Three-voice chorus: left and right lines swing in opposite directions, a centre
    line fed with the mono sum follows a slower LFO. */
class StereoChorus : public AudioComponent
{
public:
    enum Destination { preDelayDestination, rateDestination, depthDestination, mixDestination, numDestinations };

    StereoChorus();

    void processStereo (float* left, float* right, int numSamples) override;
    void setSampleRate (double newSampleRate) override;
    void clear() noexcept;

    int destinations[numDestinations] { -1, -1, -1, -1 };
    const float* const* modulationBuffers = nullptr;
    // In milliseconds, added to the sweep of all three voices; processing limits it to 0..50.
    float preDelay = 0.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> depth, rate, mix;
    InterpolatedDelay leftLine, rightLine, centreLine;
    SineLFO lfo1, lfo2;
};

/** Stereo feedback delay with damping in the loop and a ping-pong mode. */
class Delay : public AudioComponent
{
public:
    enum Destination { speedDestination, feedbackDestination, dampingDestination, mixDestination, numDestinations };
    // In samples and the same at any rate. Lengths use at most half of it: 1 s at 44100 Hz, about
    // 0.46 s at 96 kHz.
    static constexpr int bufferLength = 88200;

    Delay();

    void processStereo (float* left, float* right, int numSamples) override;
    void setSampleRate (double newSampleRate) override;
    void clear() noexcept;

    void setSpeed (float hz) noexcept;
    // The loop uses the two per-channel values unless modulated, when it adds the modulation to
    // feedback instead, so all three must agree.
    void setFeedback (float value) noexcept { leftFeedback = rightFeedback = value; feedback = value; }
    void setDamping (float value) noexcept { damping = value; leftDamping.coefficient = rightDamping.coefficient = value; }
    // The ramp glides to the new value, while mix keeps it for the next sample rate change.
    void setMix (float value) noexcept { mix = value; mixRamp.setTarget (value); }
    void setPingPong (float value) noexcept { pingPong = value; }
    int lengthForSpeed (float hz) const noexcept;

    int destinations[numDestinations] { -1, -1, -1, -1 };
    const float* const* modulationBuffers = nullptr;
    OnePoleFilter leftDamping, rightDamping;
    float damping = 0.0f, speed = 2.0f, feedback = 0.5f, mix = 0.0f;
    std::vector<float> rightBuffer, leftBuffer;
    int leftPosition = 0, rightPosition = 0;
    int leftLength = 22000, rightLength = 22000;
    float leftFeedback = 0.5f, rightFeedback = 0.5f;
    float pingPong = 0.0f;
    LinearRamp mixRamp;
};

} // namespace calvet
