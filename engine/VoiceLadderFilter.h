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
