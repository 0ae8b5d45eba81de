#pragma once

#include "engine/wavetable/MultiBandlimitedWavetable.h"

/** The unison wavetable oscillator of a voice: up to 16 unison voices of one multi-frame
    wavetable, each with its own note offset, detune, start phase, pan, frame position and
    level, morphing between adjacent frames and panned into a stereo pair.

    The voice writes the per-sample inputs (baseNote and the modulation values) before each
    call of the renderers; each renderer computes eight unison voices in two groups of four
    lanes and adds the stereo sum to left and right. Rendering allocates nothing and takes
    no lock: the frame-pointer cache is refreshed under framesLock by the listener calls on
    the thread that changed the table, while the owner keeps the audio callback out (frames
    are swapped only while processing is suspended). A table without frames renders silence. */
class MultiWaveTableOscillator : public calvet::Wavetable::Listener
{
public:
    static constexpr int maxVoices = 16;

    MultiWaveTableOscillator();
    ~MultiWaveTableOscillator() override;

    void attachWavetable (calvet::MultiBandlimitedWavetable* table);
    void wavetableChanged (calvet::Wavetable* table) override;
    void wavetableFramesChanged (calvet::Wavetable* table) override;

    /** Points the oscillator at the shared 16-value unison arrays (null keeps the built-in
        default: detune 0, note offset 0, phase 0, pan 0.5, position 0, level 1). */
    void setUnisonArrays (float* detune, float* noteOffset, float* phase, float* pan,
                          float* wavePosition, float* level);

    void setNumVoices (int n);
    void setDetune (double x);
    void setStereoSpread (float x);
    void setPhase (double x);
    void resetPhases();
    void setSampleRate (double rate);

    /** One sample of unison voices 1..8 (or 9..16): adds the stereo result to left and right
        and returns the first voice's sample of the half before its level. */
    float renderVoices1to8 (float& left, float& right) noexcept { return renderHalf (0, left, right); }
    float renderVoices9to16 (float& left, float& right) noexcept { return renderHalf (8, left, right); }

    /** Per-sample inputs of renderBlock; a null array reads as 0. baseNote is required. */
    struct BlockInputs
    {
        const float* baseNote = nullptr;
        const float* detuneModulation = nullptr;
        const float* stereoModulation = nullptr;
        const float* levelModulation = nullptr;
        const float* phaseOffset = nullptr;
        const float* wavePositionModulation = nullptr;
    };

    /** numSamples samples of every unison voice, exactly as that many calls of
        renderVoices1to8 (and renderVoices9to16 when more than eight voices play) with the
        inputs written before each: left[n] and right[n] get the stereo sum added, first[n]
        the first voice's sample. The increments are recomputed at the first sample and
        wherever the note or the detune modulation differ from the sample before. The
        inputs of the last sample are left in the per-sample fields. */
    void renderBlock (const BlockInputs& inputs, float* left, float* right, float* first, int numSamples) noexcept;

    /** Uses eight-lane vectors when the processor has AVX2 (the default); both paths give
        identical samples. */
    void setWideVectorsEnabled (bool shouldUseWideVectors) noexcept;
    bool usesWideVectors() const noexcept { return wideVectors; }

    /** Output gain by voice count (index 1..16). */
    static float getUnisonGain (int voiceCount) noexcept;

    int getVoiceCount() const noexcept { return voiceCount; }
    int getFrameCount() const noexcept { return frameCount; }
    const float* getIncrements() const noexcept { return increments; }
    const float* getPhases() const noexcept { return phases; }
    const float* getVoiceEnabled() const noexcept { return voiceEnabled; }
    float getSampleRate() const noexcept { return sampleRate; }
    calvet::MultiBandlimitedWavetable* getWavetable() const noexcept { return wavetable; }

    // Per-sample inputs, written by the voice before each render.
    float baseNote = 60.0f;
    float detuneModulation = 0.0f;
    float stereoModulation = 0.0f;
    float levelModulation = 0.0f;
    float phaseOffset = 0.0f;
    float wavePositionModulation = 0.0f;
    int keepIncrements = 0;

    // Values the voice keeps here for its own use.
    float keyFactor = 1.0f;
    float panSetting = 0.5f;
    float panModulation = 0.0f;

    float* detuneArray;
    float* noteOffsetArray;
    float* phaseArray;
    float* panArray;
    float* wavePositionArray;
    float* levelArray;

private:
    float renderHalf (int firstVoice, float& left, float& right) noexcept;
    float renderHalfWide (int firstVoice, float& left, float& right) noexcept;
    bool renderHeldBlock (const BlockInputs& inputs, float* left, float* right, float* first, int numSamples) noexcept;
    template <bool writeFirst>
    void renderHalfBlock (int firstVoice, const BlockInputs& inputs, float* left, float* right, float* first, int numSamples) noexcept;
    template <typename Lanes, bool writeFirst>
    void renderLanesBlock (int firstVoice, const BlockInputs& inputs, float* left, float* right, float* first, int numSamples) noexcept;
    void refreshFrames();

    juce::CriticalSection framesLock;

    alignas (16) float increments[maxVoices] {};
    alignas (16) float phases[maxVoices] {};
    alignas (16) float voiceEnabled[maxVoices] {};

    // Built-in unison arrays used until the voice binds the shared ones.
    alignas (16) float defaultDetune[maxVoices] {};
    alignas (16) float defaultNoteOffset[maxVoices] {};
    alignas (16) float defaultPhase[maxVoices] {};
    alignas (16) float defaultPan[maxVoices] {};
    alignas (16) float defaultWavePosition[maxVoices] {};
    alignas (16) float defaultLevel[maxVoices] {};

    int voiceCount = 1;
    bool wideVectors = false;
    calvet::MultiBandlimitedWavetable* wavetable = nullptr;
    juce::Array<float*> framePointers;
    int frameCount = 0;
    float lastFrame = -1.0f;
    int tableLength = calvet::MultiBandlimitedWavetable::frameLength;
    float tableStride = (float) calvet::MultiBandlimitedWavetable::frameLength + 1.0f;
    float sampleRate = 44100.0f;
    float inverseSampleRate = (float) (1.0 / 44100.0);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiWaveTableOscillator)
};
