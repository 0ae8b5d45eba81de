#pragma once

#include "engine/synth/QuixMPESynthesiserVoice.h"
#include "engine/filters/StereoTptFilter.h"
#include "engine/filters/VAStateVariableFilter.h"
#include "engine/filters/VoiceLadderFilter.h"
#include "engine/modulation/ADSR.h"
#include "engine/modulation/ExpressionSource.h"
#include "engine/modulation/FastSineLFO.h"
#include "engine/modulation/ModulationEnvelope.h"
#include "engine/modulation/ModulationMatrix.h"
#include "engine/modulation/ModulationMatrixState.h"
#include "engine/modulation/MultiStageEnvelope.h"
#include "engine/wavetable/MultiWaveTableOscillator.h"
#include "engine/wavetable/SSEBandlimitedWavetableOsc.h"
#include "effects/Overdrive.h"
#include "engine/samples/SamplePlayer.h"
#include <array>
#include <memory>

namespace calvet { class PluginState; }
class SampleSource;

/** One polyphonic voice: two unison wavetable oscillators, a sub oscillator and the
    sample section feed two filters (state-variable or ladder) with their envelopes,
    blended from parallel to serial, under the amplitude envelope. The voice adds its
    output into the processor's six synthesiser buses and ends its own note when the
    amplitude envelope finishes.

    Every setting arrives through a value callback registered at construction; the
    audio thread only reads plain values and ramps. Nothing here allocates after
    construction. */
class VardexVoice : public calvet::QuixMPESynthesiserVoice,
                    public calvet::ModulationMatrixState::Listener
{
public:
    static constexpr int bufferSize = 4096;
    static constexpr int numSources = 21;
    static constexpr int numExpressionSources = 8;

    VardexVoice (calvet::PluginState& state, SampleSource& samples);
    ~VardexVoice() override;

    //==============================================================================
    void noteStarted() override;
    void noteStopped (bool allowTailOff) override;
    void notePressureChanged() override;
    void notePitchbendChanged() override;
    void noteTimbreChanged() override;
    void noteKeyStateChanged() override {}
    void renderNextBlock (juce::AudioBuffer<float>&, int startSample, int numSamples) override;
    void renderNextBlock (juce::AudioBuffer<double>&, int, int) override {}

    /** renderNextBlock in steps, so the synthesiser can run several voices' filters side by
        side (each filter's sample-to-sample path is serial; the processor overlaps several):
        beginBlock renders the sources into the filter inputs (false: an empty span, nothing
        else to call); each prepareNextFilter that returns true leaves one filter ready to
        run, which runFilters then runs for every voice given; finishBlock applies the
        amplitude and adds the voice to the buses. The samples are the same as
        renderNextBlock's, which takes these steps for the voice alone. */
    bool beginBlock (int startSample, int numSamples);
    bool prepareNextFilter();
    static void runFilters (VardexVoice* const* voices, int numVoices) noexcept;
    void finishBlock();
    void setCurrentSampleRate (double newRate) override;
    void setModWheel (float value) override;

    //==============================================================================
    void connectParameters (calvet::PluginState& state);
    void setFilter1Slope (float x) { setFilterSlope (0, x); }
    void setFilter2Slope (float x) { setFilterSlope (1, x); }
    void setFilter1Type (float x) { setFilterType (0, x); }
    void setFilter2Type (float x) { setFilterType (1, x); }

    void matrixRowChanged (calvet::ModulationMatrixState::Row*, bool) override {}
    void modulationSourceUsageChanged (int sourceIndex, bool inUse, bool rowEnabled) override;
    void matrixReloaded (bool rebuild) override;
    void matrixRowUpdated (calvet::ModulationMatrixState::Row*) override;

    /** What the synthesiser shares with its voices, handed over when a voice is added. */
    struct SharedInputs
    {
        const float* lfoBuffers[4] {};
        const float* modulationEnvelopeBuffers[3] {};
        const float* macroBuffers[3] {};
        calvet::ExpressionSource* expressionTwins[numExpressionSources] {};
        const float* sampleLeft = nullptr;
        const float* sampleRight = nullptr;
        float* buses[6] {};
        /** Which bus pairs anything reads this block (filter 1, filter 2, their sum);
            null means all of them. */
        const bool* busesRead = nullptr;
    };
    void setSharedInputs (const SharedInputs& inputs);

    //==============================================================================
    // Settings written by the value callbacks; read by the renderer.
    struct FilterSettings
    {
        int type = 0;              // 0 off, 1 LP, 2 HP, 3 BP, 4 notch, 5 ladder LP, 6 ladder HP
        int slope = 0;             // 0 "12", 1 "24"
        float keyTrack = 0.0f;
        calvet::LinearRamp cutoffNote;
        float resonance = 0.0f;
        float envelopeAmount = 0.0f;
        float attack = 0.0f, hold = 0.0f, decay = 0.0f, sustain = 1.0f, release = 0.0f;
        float drive = 1.0f;
    };

    bool oscAEnabled = false, oscBEnabled = false;
    bool oscAInverted = false, oscBInverted = false;
    bool oscARetrigger = false, oscBRetrigger = false;
    float oscAFilterMix = 0.0f, oscBFilterMix = 0.0f, subFilterMix = 0.0f, sampleFilterMix = 0.0f;
    float fmAmount = 0.0f;
    bool subEnabled = false;
    float subOctaveOffset = 0.0f;
    calvet::LinearRamp subLevel;
    bool sampleEnabled = false, samplePerVoice = true;
    calvet::LinearRamp sampleLevel;
    float sampleColourNote = 0.0f;
    bool sampleColourEnabled = false, sampleKeyTracking = true, sampleLoop = false;
    float samplePitch = 0.0f;
    FilterSettings filters[2];
    calvet::LinearRamp serialAmount, parallelAmount;
    float volumeGain = 1.0f;
    bool velocityEnabled = true;
    int modEnvPerVoice[3] {};
    bool lfoOscMode[4] {};
    float lfoOctave[4] {};
    float lfoSpeedNote[4] {};
    bool lfoRetrigger[4] {};

    float noteNumber = 0.0f, noteKeyValue = 0.0f, modWheelValue = 0.0f;

    // Read by tests and the synthesiser.
    const calvet::StereoTptFilter& getStateVariableStage (int filter) const noexcept { return stateVariable[filter]; }
    const calvet::VoiceLadderFilter& getLadder (int filter) const noexcept { return ladder[filter]; }
    MultiWaveTableOscillator& getOscillator (int which) noexcept { return oscillators[which]; }
    const float* getAmplitudeBuffer() const noexcept { return amplitudeBuffer; }

private:
    /** Hands a controller value to the expression sources reading that input type (and to
        their shared twins); otherInputType -1 matches no second type. */
    void feedExpressions (float value, int inputType, int otherInputType = -1);
    void setFilterSlope (int filter, float x);
    void setFilterType (int filter, float x);
    void applyLadderMode (int filter);
    void setFilterResonance (int filter, float x);
    void initExpressionSources();
    void hardStop();

    void renderSub (int start, int end);
    void renderSample (int start, int end);
    void renderOscillator (int which, int start, int end);
    /** Everything of a state-variable filter but the stage itself: the envelope, the
        per-sample cutoff (and damping) and the drive. Returns whether the damping is
        modulated (spanDamping holds it then). */
    bool prepareStateVariableFilter (int filter, int start, int end);
    /** Everything of a ladder filter but the ladder itself: the envelope and the smoothed
        per-sample cutoff and resonance (ladderCutoffTransform, ladderResonance). */
    void prepareLadderFilter (int filter, int start, int end);
    struct FilterModulation
    {
        const float *attack, *hold, *decay, *sustain, *release, *depth, *cutoff;
    };
    FilterModulation getFilterModulation (int filter) const noexcept;
    /** Whether the filter's cutoff note stays the same over the span (no modulation, no
        ramp, the envelope unused or at rest): then one sample gives it for all. */
    bool cutoffHoldsStill (int filter, const FilterModulation& modulation) const noexcept;
    /** The cutoff as a note at sample n (key tracking, knob, envelope); advances the
        envelope and the knob's ramp. */
    float cutoffNoteAt (int filter, const FilterModulation& modulation, int n);
    /** Filter 2's serial and parallel blend of the span. */
    void blendSerial (int start, int end) noexcept;
    float filterEnvelopeSample (int filter, const FilterModulation& modulation, int n);
    static void driveSpan (float* samples, const float* amounts, float amount, int count) noexcept;
    void renderAmplifier (int start, int end);
    void writeBuses (int start, int end);

    calvet::PluginState& pluginState;
    SampleSource& sampleSource;

    std::unique_ptr<calvet::ModulationMatrix> router;
    MultiWaveTableOscillator oscillators[2];
    SSEBandlimitedWavetableOsc lfoBlock;
    FastSineLFO sub;
    calvet::ADSR adsr[2];
    calvet::ADSR filterEnvelope[2];
    calvet::MultiStageEnvelope amplitudeEnvelope;
    std::unique_ptr<calvet::ModulationEnvelope> modulationEnvelopes[3];
    calvet::ExpressionSource expressions[numExpressionSources];
    calvet::EnvelopeStages* amplitudeShape = nullptr;
    const float* voiceSourceBuffers[numSources] {};
    bool anyLfoUsed = false;
    bool lfoLevelModulated[4] {};

    Overdrive filterDrive[2];
    calvet::StereoTptFilter stateVariable[2];
    calvet::VAStateVariableFilter colourFilter;
    calvet::VoiceLadderFilter ladder[2];
    Overdrive subDrive;

    SharedInputs shared;

    alignas (16) float notePitchBuffer[bufferSize] {};
    alignas (16) float filterInput[4][bufferSize] {};
    alignas (16) float fmBuffer[bufferSize] {};
    // The unison oscillators' per-sample inputs and outputs of one span.
    alignas (16) float oscillatorNote[bufferSize] {};
    alignas (16) float oscillatorPhase[bufferSize] {};
    alignas (16) float oscillatorPosition[bufferSize] {};
    alignas (16) float oscillatorLeft[bufferSize] {};
    alignas (16) float oscillatorRight[bufferSize] {};
    alignas (16) float oscillatorFirst[bufferSize] {};
    alignas (16) float amplitudeBuffer[bufferSize] {};
    alignas (16) float adsrBuffers[2][bufferSize] {};
    alignas (16) float lfoBuffers[4][bufferSize] {};

    SamplePlayer samplePlayer;

    double sampleRate = 44100.0;

    // The span being rendered in steps, and the filter prepared for runFilters.
    struct FilterJob
    {
        enum Kind { none, ladderStage, stateVariableStage };
        Kind kind = none;
        int filter = 0;
        bool dampingModulated = false;
        bool cutoffHeld = false;   // the same cutoff at every sample of the span
    };
    FilterJob job;
    int blockStart = 0, blockEnd = 0, nextFilter = 2;

    float ladderResonanceTarget[2] {};
    // Set when a note starts on a silent voice: the ladder's first cutoff of the note is
    // taken at once instead of through its 50 ms smoothing.
    bool ladderJumpPending[2] {};
    // Per-sample filter settings of the span being filtered.
    double spanCutoff[bufferSize] {};
    double spanDamping[bufferSize] {};
    float spanDrive[bufferSize] {};
    // Per-sample smoothed ladder settings of the span being filtered.
    alignas (16) float ladderCutoffTransform[bufferSize] {};
    alignas (16) float ladderResonance[bufferSize] {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VardexVoice)
};
