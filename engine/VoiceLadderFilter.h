#pragma once

#include <juce_dsp/juce_dsp.h>

namespace calvet
{

/** JUCE's ladder filter, run one sample at a time by the voice: the voice sets the
    cutoff per sample, advances the smoothers once and filters both channels. The
    cutoff is kept below 0.45 x the sample rate, where the ladder still behaves. */
class VoiceLadderFilter : public juce::dsp::LadderFilter<float>
{
public:
    static constexpr double maxCutoffRatio = 0.45;

    void prepareForVoice (double rate)
    {
        sampleRate = rate;
        lastCutoff = -1.0f;
        prepare ({ rate, 4096, 2 });
    }

    /** Sets the cutoff; an unchanged cutoff costs nothing (the conversion takes an exp). */
    void setClampedCutoff (float hz) noexcept
    {
        const float clamped = juce::jlimit (1.0f, (float) (maxCutoffRatio * sampleRate), hz);
        if (clamped != lastCutoff)
        {
            lastCutoff = clamped;
            setCutoffFrequencyHz (clamped);
        }
    }

    void advanceSmoothers() noexcept { updateSmoothers(); }
    float processChannel (float x, size_t channel) noexcept { return processSample (x, channel); }

    /** setMode clears the state; it does nothing when the mode is unchanged. */
    void switchMode (Mode newMode) noexcept
    {
        if (newMode != currentMode)
        {
            setMode (newMode);
            currentMode = newMode;
        }
    }

    Mode getCurrentMode() const noexcept { return currentMode; }

private:
    double sampleRate = 44100.0;
    float lastCutoff = -1.0f;
    Mode currentMode = Mode::LPF12;
};

} // namespace calvet
