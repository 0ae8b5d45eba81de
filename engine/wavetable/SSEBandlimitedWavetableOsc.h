#pragma once

#include "engine/wavetable/BandlimitedWavetable.h"

/** Four single-cycle band-limited waves played at once, one per vector lane: the four LFOs.

    An LFO at pitch p reads the table built for about p + 12; pitches at note 108 or above
    read the silent tables that follow the 48 band-limited ones in an LFO wave's storage.
    Frequencies follow the notes every ninth sample. Each output passes a one-pole smoother.
    Rendering allocates nothing and takes no lock; the storage pointer of a band-limited wave
    never changes, so the listener calls have nothing to refresh. */
class SSEBandlimitedWavetableOsc : public calvet::Wavetable::Listener
{
public:
    SSEBandlimitedWavetableOsc();
    ~SSEBandlimitedWavetableOsc() override;

    void attachWave1 (calvet::Wavetable* wave);
    void attachWave2 (calvet::Wavetable* wave);
    void attachWave3 (calvet::Wavetable* wave);
    void attachWave4 (calvet::Wavetable* wave);

    void wavetableChanged (calvet::Wavetable*) override {}
    void wavetableFramesChanged (calvet::Wavetable*) override {}

    void setSampleRate (double rate);

    /** One sample of each LFO. */
    void render (float& lfo1, float& lfo2, float& lfo3, float& lfo4) noexcept;

    /** Samples start..end-1 of each LFO into outputs[0..3] at those positions, with the
        notes held for the whole span: the same samples as that many render() calls. */
    void renderBlock (float* const* outputs, int start, int end) noexcept;

    int getReadLimit() const noexcept { return readLimit; }

    // Per-LFO settings and state, one value per lane, written by the owner.
    alignas (16) float notes[4] {};
    alignas (16) float increments[4] {};
    alignas (16) float phases[4] {};
    alignas (16) float bipolar[4] {};
    alignas (16) float levels[4] { 1.0f, 1.0f, 1.0f, 1.0f };
    alignas (16) float smoothing[4] {};
    alignas (16) float outputs[4] {};
    alignas (16) float startPhases[4] {};
    int counter = 0;

private:
    struct Lanes;
    template <bool shortWrap>
    static void renderLanes (Lanes& lanes, float* const* outputs, int start, int end) noexcept;
    void attach (int lane, calvet::Wavetable* wave);
    void updateLimits();

    calvet::Wavetable* waves[4] {};
    const float* waveData[4];
    int tableLength = 2048;
    float tableStride = 2049.0f;
    int readLimit = 54 * 2048;
    alignas (16) float laneLimits[4] {};
    float sampleRate = 44100.0f;
    float inverseSampleRate = (float) (1.0 / 44100.0);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SSEBandlimitedWavetableOsc)
};
