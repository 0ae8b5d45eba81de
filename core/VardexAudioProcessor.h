#pragma once

#include "core/QuixAudioProcessor.h"
#include "engine/modulation/EnvelopeStages.h"
#include "engine/modulation/ModulationMatrixState.h"
#include "engine/synth/VardexMPESynthesiser.h"
#include "engine/samples/SampleSource.h"
#include "engine/sequencer/StepSequencer.h"
#include "effects/VardexEffectRack.h"
#include "effects/Overdrive.h"
#include "effects/HalvernLimiter.h"
#include "effects/LevelMeter.h"
#include <atomic>

/** The instrument: owns the synthesiser, the six synthesiser buses, both effect
    racks, the sample source, the step sequencer, the master overdrive and the output
    limiter, fills the plug-in state with everything found by ID, and runs the audio
    callback.

    Member definitions are split by concern:
    - VardexAudioProcessor.cpp: construction, destruction, prepareToPlay, processBlock;
    - VardexAudioProcessorParameters.cpp: parameter registration and item lists;
    - VardexAudioProcessorCallbacks.cpp: value callbacks and the polyphony rebuild;
    - VardexAudioProcessorStateLoad.cpp: reactions to state loads and file paths. */
class VardexAudioProcessor : public calvet::QuixAudioProcessor,
                             public calvet::StringParameter::Listener,
                             public calvet::ModulationMatrixState::Listener
{
public:
    /** Samples in each synthesiser bus: the longest run the callback renders at once. */
    static constexpr int busSize = 4096;
    static constexpr int numBuses = 6;
    enum BusIndex { filter1Left, filter1Right, filter2Left, filter2Right, sumLeft, sumRight };
    /** The matrix destination that modulates the master overdrive's drive per sample. */
    static constexpr int masterDriveDestination = 59;

    VardexAudioProcessor();
    ~VardexAudioProcessor() override;

    //==============================================================================
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    juce::AudioProcessorEditor* createEditor() override;

    //==============================================================================
    // Reactions to state loads and file paths (VardexAudioProcessorStateLoad.cpp)
    float updateLegacyParameterValue (const juce::String& id, float value) override;
    void stateAboutToLoad() override;
    void stateLoaded() override;
    void stringParameterChanged (const juce::String& id, const juce::String& value) override;
    void restoreEditedWaves();
    /** Loads file (the built-in response when it does not exist) into the rack's reverb;
        true when the rack holds it. A failed load keeps the response in use and stores
        nothing. */
    bool loadImpulseResponse (const juce::String& rackId, const juce::File& file, bool store);
    /** Loads the sample at path (an absolute path of an existing file; anything else does
        nothing): live in the background, offline before this returns. With store, the state
        names it ("sampLoc", "samNa", and "smGlowmere" 0, which the host hears as a gesture)
        once it has loaded, and only then: a file that cannot be read leaves the state naming
        the sample that plays. A background load is stored on the message thread when it ends,
        unless a newer sample or instrument request, a clear or a state load came first; a newer
        sample request that directly replaces it names it first if its audio is in by then, so
        that a newer file that cannot be read leaves it named while it plays. */
    void loadSample (const juce::String& path, bool store);
    /** A musician's choice of a sample (the sample menu, a file dropped on the sample box):
        loaded and stored as loadSample stores, and the sample switched on ("noOn", as a
        gesture) once it has loaded; a choice that does not load changes nothing. */
    void chooseSample (const juce::String& path);
    void loadInstrumentPreset (const juce::File& preset, bool store);
    void storeSampleLocation (const juce::String& path, bool otherProduct);
    /** Plays the sample or instrument the state names, else a copy of it (a compressed one
        beside it, the Factory pack's); when none can be found or read, no sample plays (never
        the one played before) and the state keeps its names, to save them back unchanged. */
    void restoreSample();
    void matrixRowChanged (calvet::ModulationMatrixState::Row* row, bool fromEdit) override;
    void modulationSourceUsageChanged (int, bool, bool) override {}
    void matrixReloaded (bool) override {}
    /** The key that scrambles the folder names in instrument presets: the "InstrumentKey"
        setting of "Settings.txt" (six upper-case letters), else a placeholder. */
    juce::String getInstrumentScrambleKey();
    /** The impulse-response folder of the current sound pack (PluginState::getCurrentPackFolder;
        empty without a content folder). */
    juce::File getImpulseResponseFolder() const;

    //==============================================================================
    // Parameter registration (VardexAudioProcessorParameters.cpp)
    void createItemLists();
    void createModulationAmountIds();
    void createParameters();
    void createEffectParameters (const juce::String& rackId);
    void createGlobalParameters();

    //==============================================================================
    // Value callbacks and polyphony (VardexAudioProcessorCallbacks.cpp)
    void registerParameterCallbacks();
    void setNumVoices (int count);
    void clearVoiceCallbacks();
    void registerVoiceCallbacks();
    void updateLfoSpeedModRanges (int lfoIndex, float oscillatorMode);
    void applyNoteLayout (bool mpeOn);
    void applyPitchRange (float semitones);
    /** Sets "Attack", "Decay", "Sustain" and "Release" to the amplitude shape's points, which
        stay as they are: after every load, so that the shape a patch saved keeps playing. */
    void setAmpEnvelopeParametersFromShape();
    /** Sets each expression input's stored name ("exp1S" .. "exp8S") to the input its curve's
        source type plays: after every load, as the curve is what plays. */
    void setExpressionNamesFromCurves();

    /** The amplitude envelope's host parameters and the points of "maEn" each one moves. */
    struct AmpEnvelopeParameter { const char* id; calvet::EnvelopeStages::StageControl control; };
    static const AmpEnvelopeParameter ampEnvelopeParameters[4];

    //==============================================================================
    VardexMPESynthesiser& getSynthesiser() noexcept { return synthesiser; }
    VardexEffectRack& getEffectRack (int index) noexcept { return index == 0 ? effectRack1 : effectRack2; }
    StepSequencer& getStepSequencer() noexcept { return stepSequencer; }
    SampleSource& getSampleSource() noexcept { return sampleSource; }
    Overdrive& getMasterOverdrive() noexcept { return masterOverdrive; }
    HalvernLimiter& getOutputLimiter() noexcept { return outputLimiter; }
    LevelMeter* getLevelMeter() const noexcept { return levelMeter; }
    float* getSynthesiserBus (int index) noexcept { return buses[index]; }

    /** The last two stages of every block, in this order: the peak limiter (instant
        attack, threshold 1, the envelope carried across blocks) and the master
        overdrive with its per-sample "Master Drive" modulation. */
    void applyOutputLimiter (float* left, float* right, int numSamples) noexcept;
    void applyMasterOverdrive (float* left, float* right, int numSamples) noexcept;

private:
    /** What a sample load writes into the state once the sample plays. */
    enum class SampleKeeping { nothing, location, locationAndSwitchOn };
    void startSampleLoad (const juce::String& path, SampleKeeping keeping,
                          SampleSource::IfUnreadable ifUnreadable = SampleSource::IfUnreadable::keepWhatPlays);
    /** Asks the source for the sample the state names (or the copy standing in for it). */
    void requestStoredSample();
    /** Names the loaded sample in the state; the parameters that move reach the host as gestures. */
    void keepLoadedSample (const juce::String& path, SampleKeeping keeping);
    /** On the message thread: stores the background load waiting to be stored once it has
        loaded, if it is still the source's newest request and no state load runs. */
    void keepPendingSample();
    /** Renders one run of at most busSize samples into the output channels. */
    void renderChunk (float* outLeft, float* outRight, int numSamples, juce::MidiBuffer& midi,
                      const juce::AudioPlayHead::CurrentPositionInfo* position);
    void runRack (VardexEffectRack& rack, int busPair, float* outLeft, float* outRight, int numSamples, bool notesHeld);
    void feedLevelMeter (const float* left, const float* right, int numSamples) noexcept;
    /** Clears the load-block flag of the six waves the editors draw on. */
    void clearEditedFlags();

public:
    // Members in construction order (destruction runs the other way).

    /** Set by the editor's main screen while it exists; read by the audio thread. */
    std::atomic<bool> mainScreenOpen { false };

    /** How many of this processor's editors exist: counted by the editors themselves and
        read by the audio thread, which feeds the level meter while one is open. JUCE's own
        answer (getActiveEditor) takes the lock that JUCE holds while it builds an editor,
        so asking it in a block would keep the audio thread waiting for the whole build. */
    std::atomic<int> openEditors { 0 };

private:
    alignas (16) float buses[numBuses][busSize] {};
    VardexMPESynthesiser synthesiser;
    VardexEffectRack effectRack1, effectRack2;

public:
    /** The sequencer panel's "Lock" switch. */
    bool sequencerLock = false;

private:
    /** The background sample load that writes the state once it has loaded: its request
        number at the sample source (0: none), its file and what it writes. Set by the thread
        that asks for the load, cleared by a state load (which decides the sample itself) and
        taken on the message thread; guarded by pendingSampleLock, which no thread holds for
        longer than a copy. */
    struct PendingSample
    {
        juce::uint32 request = 0;
        juce::String path;
        SampleKeeping keeping = SampleKeeping::nothing;
    };
    juce::CriticalSection pendingSampleLock;
    PendingSample pendingSample;

    /** Brings the end of a background sample load to the message thread, where the state is
        written. Declared before the source, so it outlives the source's loading threads; a
        message posted for a processor that is gone is cancelled with it. */
    struct SampleKeeper : juce::AsyncUpdater
    {
        explicit SampleKeeper (VardexAudioProcessor& p) : processor (p) {}
        ~SampleKeeper() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override { processor.keepPendingSample(); }
        VardexAudioProcessor& processor;
    };
    SampleKeeper sampleKeeper { *this };

    SampleSource sampleSource;
    LevelMeter* levelMeter = nullptr;

public:
    /** Bus pair rack 1 processes: 1 "Filter 1 + 2", 2 "Filter 1", 3 "Filter 2". */
    std::atomic<int> rack1Source { 2 };
    /** 1 "None", 2 "Filter 1 + 2", 3 "Filter 1", 4 "Filter 2", 5 "Effect Rack 1". */
    std::atomic<int> rack2Source { 1 };

    // Choice items of the list parameters, filled during construction.
    juce::StringArray filterTypes, filterSlopes, arpeggiatorModes, reverbTypes, compressorModes,
                      compressorKnees, envelopeTriggers, rack1Sources, rack2Sources,
                      oscillatorBModulations, eqBandTypes, distortionTypes, subWaves;
    /** "r1Am" .. "r48Am": the matrix-amount parameter of each of the first 48 matrix rows. */
    juce::StringArray modulationAmountIds;

private:
    StepSequencer stepSequencer { &pluginState.noteGrid };
    Overdrive masterOverdrive;
    HalvernLimiter outputLimiter;

    /** The shape "maEn", which the amplitude envelope's parameters move. */
    calvet::EnvelopeStages* ampEnvelope = nullptr;
    /** Non-zero while the parameters are set from the shape: then, as while a state load
        runs (PluginState::isLoading, which counts overlapping loads), the parameters do not
        move the points. */
    std::atomic<int> ampParametersFollowShape { 0 };

    double currentSampleRate = 44100.0;
    juce::MidiBuffer chunkMidi;

    /** Repaints the open editor on the message thread after a load made on another thread
        (a host restoring on its own thread, holding the callback lock). That thread does not
        ask JUCE for the editor itself: JUCE holds its editor lock while it builds an editor,
        so the restore, and the audio callback behind it, would wait for the whole build. */
    struct EditorRepaint : juce::AsyncUpdater
    {
        explicit EditorRepaint (juce::AudioProcessor& p) : processor (p) {}
        ~EditorRepaint() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override
        {
            if (auto* editor = processor.getActiveEditor())
                editor->repaint();
        }
        juce::AudioProcessor& processor;
    };
    EditorRepaint editorRepaint { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VardexAudioProcessor)
};
