#pragma once

#include "effects/reverb/ReverbBase.h"
#include "effects/blocks/InterpolatedDelay.h"
#include "effects/blocks/SineLFO.h"
#include <array>
#include <vector>

namespace calvet
{

/** The figure-eight plate tank shared by the plate, the plate stage of the convolution
    reverb and the room: input diffusion into a loop of two halves (modulated allpass,
    long delay, damping lowpass, decay allpass, second long delay), output taken from
    taps on the loop's lines. Line lengths are stored in ms as samples at 44.1 kHz
    divided by 44.1, so the sound does not depend on the sample rate. The subclasses
    only describe their lines and taps. */
class AlgorithmicReverb : public ReverbBase
{
public:
    /** Lines a tap can read. */
    enum Line { D1, D2, D3, D4, AP4, AP5 };

    struct Tap { Line line; float samplesAt44k; float weight; };

    struct InputAllpass { float samples; float setFactor; float gain; };

    struct Design
    {
        float lfoFrequency = 0.8f;
        double baseExcursionMs = 12.0 / 44.1;
        float highPassCoefficient = 0.9f;
        float tapScale = 1.0f;                  // room scale for the taps
        std::vector<InputAllpass> inputAllpasses;
        std::array<float, 4> longDelaySetFactors { 1.0f, 1.0f, 1.0f, 1.0f };
        float decayDiffuserSetFactor = 1.0f;
        float decayDiffuserGain = 0.5f;
        float modulatedGain = 0.7f;
        bool firstHalfModulated = true;         // the room has only the second-half one
        bool bipolarExcursion = false;          // the room's allpass swings both ways
        bool squaredHighCut = false;
        bool outputFilters = false;
        bool clearRestartsLfo = true;
        float tapWeightScale = 1.0f;
        std::vector<Tap> leftTaps, rightTaps;
        // Limits of the modulated width (lower, upper) for this algorithm.
        float widthMin = 0.0f, widthMax = 1.0f;
    };

    explicit AlgorithmicReverb (Design design);

    void setSampleRate (double newSampleRate) override;
    void processStereo (float* left, float* right, int numSamples) override;
    void setPreDelay (float milliseconds) override;
    void setHighCut (float value) override;
    void setDamping (float value) override;
    void setModulation (double milliseconds) override { modulationDepthMs = milliseconds; }
    void clear() override;

    /** Largest decay factor a sample may use: the loop must lose energy, whatever the
        size and its modulation add up to. */
    static constexpr float maximumDecay = 0.999f;

    double modulationDepthMs = 0.0;
    float feedbackSample = 0.0f;
    float highCutValue = 0.0f;

    SineLFO lfo;
    InterpolatedDelay preDelay;
    OnePoleFilter bandwidthFilter, dampingFilter1, dampingFilter2, highPassFilter, leftOutputFilter, rightOutputFilter;
    InterpolatedDelay longDelays[4];
    std::vector<std::unique_ptr<AllpassFilterDelay>> inputDiffusers;
    AllpassFilterDelay decayDiffuser1, decayDiffuser2;
    AllpassFilterDelay modulatedAllpass1, modulatedAllpass2;

protected:
    const InterpolatedDelay& lineFor (Line line) const noexcept;
    float readTaps (const std::vector<Tap>& taps) const noexcept;

    Design design;
    static constexpr double longDelaySamples[4] = { 6241.0, 4641.0, 6590.0, 5505.0 };
    static constexpr double decayDiffuserSamples[2] = { 3931.0, 2664.0 };
    static constexpr double modulatedSamples[2] = { 1343.0, 995.0 };
    std::vector<float> tapDelays; // per tap, in samples at the current rate
};

/** The "Plate" algorithm. */
class DattorroPlateReverb : public AlgorithmicReverb
{
public:
    DattorroPlateReverb();
    static Design makeDesign();
};

/** The plate stage that the convolution reverb runs before its convolver: two more
    input allpasses, louder taps and smoothed outputs. */
class AR1Reverb : public AlgorithmicReverb
{
public:
    AR1Reverb();
    static Design makeDesign();
};

/** The "Room" algorithm: the plate's loop at half scale with one bipolar modulated
    allpass and lighter diffusion. */
class RoomReverb : public AlgorithmicReverb
{
public:
    RoomReverb();
    static Design makeDesign();
};

} // namespace calvet
