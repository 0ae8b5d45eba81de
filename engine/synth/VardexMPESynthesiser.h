#pragma once

#include "engine/synth/QuixMPESynthesiser.h"
#include "engine/voice/VardexVoice.h"
#include <juce_events/juce_events.h>
#include <functional>
#include <array>
#include <vector>
#include <atomic>
#include <memory>

namespace calvet { class PluginState; class QuixAudioParameter; }

/** The instrument's MPE synthesiser. Besides finding and stealing voices it owns the
    modulation sources that all voices share (two ADSRs, three modulation envelopes,
    four LFOs, eight expression sources and three macros), renders them once per
    sub-block before the voices, routes the global destinations, and applies MIDI
    controllers to MIDI-learned parameters. */
class VardexMPESynthesiser : public calvet::QuixMPESynthesiser,
                             public calvet::ModulationMatrixState::Listener
{
public:
    static constexpr int bufferSize = 4096;
    static constexpr int numRows = 25;
    static constexpr int maxLearnedParameters = 512;

    VardexMPESynthesiser();
    ~VardexMPESynthesiser() override;

    void connectToState (calvet::PluginState& state);
    void connectParameters (calvet::PluginState& state);
    void addVoice (VardexVoice* voice);

    /** Asks for the voices to be rebuilt with count voices. On the audio thread (host
        automation delivered with a block, a MIDI-learned controller) only the request is
        stored, because a rebuild allocates and frees megabytes and waits for locks: the
        message thread carries it out. On the message thread, or any thread that is not
        running the audio callback (a host's loader thread), the rebuild runs at once. */
    void requestVoiceCount (int count);
    /** Carries out a stored request; message thread. */
    void handlePendingVoiceCount();
    /** Runs the rebuild (set by the processor). */
    std::function<void (int)> rebuildVoices;
    int getPendingVoiceCount() const noexcept { return pendingVoiceCount.load(); }

    void setMainScreenFlag (const std::atomic<bool>* flag) noexcept { mainScreenFlag = flag; }
    /** The sample source that the shared, free-running playback reads. */
    void setSampleSource (SampleSource* source) noexcept { sharedSamplePlayer.setSource (source); }
    void setBuses (float* const* busPointers) noexcept;
    /** Which bus pairs the next blocks are read from (filter 1, filter 2, their sum): the
        voices leave the others unwritten. Every pair until told otherwise. */
    void setBusesRead (bool filter1, bool filter2, bool sum) noexcept;
    void prepare (double sampleRate, int blockSize);

    /** The block's host position for tempo-locked LFOs, or null. */
    void setHostPosition (const juce::AudioPlayHead::CurrentPositionInfo* position) noexcept { hostPosition = position; }
    /** True while at least one note is held (read by the racks' trance gates). */
    bool areNotesHeld() const noexcept { return getQuixInstrument().getNumPlayingNotes() > 0; }
    /** The per-sample modulation of a global matrix destination for the current block,
        or null while no row routes to it. */
    const float* getDestinationBuffer (int destination) const noexcept;
    calvet::ModulationMatrix* getRouter() const noexcept { return router.get(); }

    //==============================================================================
    void setCurrentPlaybackSampleRate (double rate) override;
    void handleMidiEvent (const juce::MidiMessage&) override;
    void handleController (int channel, int number, int value) override;
    void handlePitchWheel (int value) override;
    void noteOn (int heldKeyCount) override;
    void noteOff (int heldKeyCount) override;

    void matrixRowChanged (calvet::ModulationMatrixState::Row*, bool) override {}
    void modulationSourceUsageChanged (int sourceIndex, bool inUse, bool rowEnabled) override;
    void matrixReloaded (bool rebuild) override;
    void matrixRowUpdated (calvet::ModulationMatrixState::Row*) override;

    //==============================================================================
    // Wheel positions for the editor's wheels: written here, read and cleared by its timer.
    std::atomic<float> pitchWheelDisplay { 0.5f }, modWheelDisplay { 0.0f };
    std::atomic<bool> pitchWheelPending { false }, modWheelPending { false };

    bool mpeMode = false;

    const float* getSourceRow (int row) const noexcept { return rows[(size_t) row].data(); }
    int getNumLearnedParameters() const noexcept { return numLearnedParameters; }

    /** Whether the voices' filters run side by side (the default) or each voice renders
        alone; both give the same samples. */
    void setFiltersRunTogether (bool shouldRunTogether) noexcept { filtersRunTogether = shouldRunTogether; }

protected:
    void renderNextSubBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override;
    using calvet::QuixMPESynthesiser::renderNextSubBlock;

private:
    void renderVoices (juce::AudioBuffer<float>& output, int startSample, int numSamples);

    void setLfoRate (int k, float hz);

    struct PendingRebuildTimer : juce::Timer
    {
        explicit PendingRebuildTimer (VardexMPESynthesiser& s) : owner (s) {}
        void timerCallback() override { owner.handlePendingVoiceCount(); }
        VardexMPESynthesiser& owner;
    };
    std::atomic<int> pendingVoiceCount { -1 };
    // The thread that last ran the audio callback.
    std::atomic<juce::Thread::ThreadID> audioThread { nullptr };
    PendingRebuildTimer pendingRebuildTimer { *this };

    std::array<std::array<float, bufferSize>, numRows> rows {};
    /** Which rows are known to hold zeros from end to end. */
    std::array<bool, numRows> rowHoldsZeros {};
    calvet::ExpressionSource expressions[8];

    // Learned parameters, fixed capacity so the audio thread never grows the list.
    std::array<calvet::QuixAudioParameter*, maxLearnedParameters> learnedParameters {};
    int numLearnedParameters = 0;

    std::unique_ptr<calvet::ModulationMatrix> router;
    const juce::AudioPlayHead::CurrentPositionInfo* hostPosition = nullptr;
    const std::atomic<bool>* mainScreenFlag = nullptr;
    bool lfoLevelModulated[4] {};
    bool filtersRunTogether = true;
    std::vector<VardexVoice*> renderingVoices;
    calvet::QuixAudioParameter* pitchWheelParameter = nullptr;

    float lfoPhaseOffset[4] {};
    float lfoRate[4] { 1.0f, 1.0f, 1.0f, 1.0f };
    bool lfoRetrigger[4] {};
    float lfoOctave[4] {};
    bool lfoOscMode[4] {};
    float lfoRatePitch[4] { 2.0f, 2.0f, 2.0f, 2.0f };

    calvet::LinearRamp macros[3];
    calvet::ADSR adsr1, adsr2;
    std::unique_ptr<calvet::ModulationEnvelope> modulationEnvelopes[3];
    int modulationEnvelopeTrigger[3] {};
    SSEBandlimitedWavetableOsc lfoOscillator;
    bool lfoInUse = false;

    const float* sourceBuffers[VardexVoice::numSources] {};
    calvet::PluginState* pluginState = nullptr;
    juce::CriticalSection controllerLock;

    float* buses[6] {};
    bool busesRead[3] { true, true, true };
    // Plays for every voice whose sample section does not retrigger per note.
    SamplePlayer sharedSamplePlayer;
    alignas (16) float sharedSampleLeft[bufferSize] {};
    alignas (16) float sharedSampleRight[bufferSize] {};
    double currentRate = 44100.0;
};
