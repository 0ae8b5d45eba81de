#pragma once

#include <juce_dsp/juce_dsp.h>
#include <emmintrin.h>

namespace calvet
{

/** The voice's analog ladder: JUCE's ladder filter (juce::dsp::LadderFilter<float>) with
    the same arithmetic, value for value, run one sample at a time by the voice (set the
    cutoff, advance the smoothers once, filter both channels) with the two channels in one
    vector. JUCE's class keeps its state private and filters a channel per call, which
    made it the dearest part of a voice; a test holds this one to JUCE's output exactly.

    The cutoff is kept below 0.45 x the sample rate, where the ladder still behaves. */
class VoiceLadderFilter
{
public:
    using Mode = juce::dsp::LadderFilterMode;
    static constexpr double maxCutoffRatio = 0.45;

    VoiceLadderFilter();

    void prepareForVoice (double rate);

    /** Sets the cutoff. The conversion takes an exp, and the ladder smooths its cutoff
        over 50 ms anyway, so changes below a fiftieth of a semitone are let through only
        once they add up. */
    void setClampedCutoff (float hz) noexcept
    {
        const float clamped = juce::jlimit (1.0f, (float) (maxCutoffRatio * sampleRate), hz);
        if (std::abs (clamped - lastCutoff) > lastCutoff * 1.0e-3f)
        {
            lastCutoff = clamped;
            setCutoffFrequencyHz (clamped);
        }
    }

    void setCutoffFrequencyHz (float hz) noexcept;
    void setResonance (float newResonance) noexcept;
    void setDrive (float newDrive) noexcept;

    /** Changing the mode clears the state; the same mode again does nothing. */
    void switchMode (Mode newMode) noexcept;
    Mode getCurrentMode() const noexcept { return mode; }

    void reset() noexcept;
    /** The cutoff and resonance jump to their targets, so a note that starts on a silent
        voice does not glide from settings made while nothing played. */
    void jumpToTargets() noexcept
    {
        cutoffTransformSmoother.setCurrentAndTargetValue (cutoffTransformSmoother.getTargetValue());
        scaledResonanceSmoother.setCurrentAndTargetValue (scaledResonanceSmoother.getTargetValue());
    }
    bool areSmoothersMoving() const noexcept
    {
        return cutoffTransformSmoother.isSmoothing() || scaledResonanceSmoother.isSmoothing();
    }
    void advanceSmoothers() noexcept
    {
        cutoffTransformValue = cutoffTransformSmoother.getNextValue();
        scaledResonanceValue = scaledResonanceSmoother.getNextValue();
    }

    /** The gain at hz of the filter linearised around silence, with the cutoff and the
        resonance at their targets: what it does to a signal small enough that both
        saturations stay on their middle segment (the table is straight there). Louder
        signals are squashed, so this is the small-signal response, not the loud one. */
    double getSmallSignalMagnitude (double hz) const noexcept;

    /** One sample of one channel (0 left, 1 right). */
    float processChannel (float x, size_t channel) noexcept;
    /** One sample of both channels, in place. */
    void processPair (float& left, float& right) noexcept;

    /** The smoothed cutoff coefficient and resonance that advanceSmoothers last took. */
    float getCutoffTransformValue() const noexcept { return cutoffTransformValue; }
    float getScaledResonanceValue() const noexcept { return scaledResonanceValue; }

    /** Several ladders (up to maxFiltersTogether), each over its own span of count samples
        in place: sample i of ladder j runs at the smoothed values cutoffTransforms[j][i] and
        resonances[j][i], exactly as processPair after advanceSmoothers gave those values.
        The ladders' sample-to-sample paths are independent, so running them in one loop
        lets the processor overlap them; each ladder's samples are the same as alone. */
    static constexpr int maxFiltersTogether = 8;
    static void processTogether (VoiceLadderFilter* const* filters, float* const* left, float* const* right,
                                 const float* const* cutoffTransforms, const float* const* resonances,
                                 int numFilters, int count) noexcept;

private:
    static constexpr int tablePoints = 128;
    // processPair's body, which the loop over several ladders needs inlined.
    inline void processPairInline (float& left, float& right) noexcept;
    /** The saturation of four values at once (one lane each); the table indices reach
        the loads through memory or straight out of the vector register. */
    template <bool indicesThroughMemory>
    inline __m128 saturateLanes (__m128 x) const noexcept;
    /** The stage gains b0 and b1 for the smoothed cutoff coefficients a1 of four lanes. */
    static inline void stageGains (__m128 a1, __m128& b0, __m128& b1) noexcept;
    /** The ladder after its two saturations, four lanes at once: the feedback mix of the
        saturated input dx and last stage fed, the four one-pole stages (the state s[0..4]
        moves on) and the output mix A[0..4]. The single ladder and ladders side by side
        both run this. */
    static inline __m128 runStages (__m128 dx, __m128 fed, __m128 feedbackScale, __m128 comp, __m128 a1, __m128 b0,
                                    __m128 b1, __m128* s, const __m128* A) noexcept;
    template <int numBanks>
    static void processLanes (VoiceLadderFilter* const* filters, float* const* left, float* const* right,
                              const float* const* cutoffTransforms, const float* const* resonances,
                              int numFilters, int count) noexcept;
    void setSampleRate (float rate) noexcept;
    float saturate (float x) const noexcept;

    double sampleRate = 44100.0;
    float lastCutoff = -1.0f;

    float drive = 0, drive2 = 0, gain = 0, gain2 = 0, comp = 0;
    float A[5] {};
    // state[k] holds stage k of the left (lane 0) and right (lane 1) channel.
    alignas (16) float state[5][4] {};

    juce::SmoothedValue<float> cutoffTransformSmoother, scaledResonanceSmoother;
    float cutoffTransformValue = 0, scaledResonanceValue = 0;

    // tanh over -5..5 in 128 points and a guard point, read with linear interpolation.
    float table[tablePoints + 1] {};
    float tableMin = -5.0f, tableMax = 5.0f, tableScaler = 0, tableOffset = 0;

    float cutoffFreqHz = 200.0f;
    float resonance = 0;
    float cutoffFreqScaler = 0;
    Mode mode = Mode::LPF24;
};

} // namespace calvet
