#pragma once

#include "effects/EffectRack.h"
#include "effects/reverb/MultiReverb.h"
#include "effects/units/QuixCompressor.h"
#include "effects/units/ModulationEffects.h"
#include "effects/units/TimeEffects.h"
#include "effects/units/ToneEffects.h"
#include <functional>
#include <array>

namespace calvet { class PluginState; }

/** The product's effect rack: reverb, compressor, phaser, chorus, delay, panner, trance
    gate, EQ and distortion (creation index = index in the order), bound to the host
    parameters named by the rack ID followed by a suffix. Settings reach the effects
    only through those value callbacks; the reverb and EQ ones hold the processor's
    callback lock, the algorithm switch suspends processing. */
class VardexEffectRack : public calvet::EffectRack
{
public:
    enum Slot { reverbSlot, compressorSlot, phaserSlot, chorusSlot, delaySlot, pannerSlot, gateSlot, eqSlot, distortionSlot, numSlots };

    /** What the rack needs from its owner to bind its parameters. */
    struct ParameterHost
    {
        virtual ~ParameterHost() = default;
        /** Registers the callback for the ID and calls it once with the current value. */
        virtual void addParameterCallback (const juce::String& id, std::function<void (float)> callback) = 0;
        /** The storage of a float-array parameter, or null. */
        virtual float* getFloatArray (const juce::String& id) = 0;
        /** The processor's callback lock, or null. */
        virtual const juce::CriticalSection* getCallbackLock() = 0;
        /** Takes (true) or releases (false) one counted hold on the audio callback. */
        virtual void suspendProcessing (bool shouldSuspend) = 0;
    };

    VardexEffectRack();
    ~VardexEffectRack() override;

    /** Binds every effect parameter of the rack through the plug-in state. */
    void connectParameters (calvet::PluginState& state, const juce::String& rackId);

    /** The same binding through any host (tests drive it directly). */
    void connectParameters (ParameterHost& host, const juce::String& rackId);

    /** Applies one binding's arithmetic to its effect; no locking here. */
    void setParameter (const juce::String& suffix, float value);

    /** True for the bindings whose callbacks hold the processor's callback lock. */
    static bool bindingHoldsCallbackLock (const juce::String& suffix);

    /** Every suffix, in binding order. */
    static const juce::StringArray& getParameterSuffixes();

    /** Points every effect at the modulation matrix's destination-buffer table with the
        destination numbers of rack 1 ("efRa") or rack 2 ("efRa2"); any other ID leaves
        the effects without modulation. */
    void connectModulation (const float* const* table, const juce::String& rackId);

    /** Clears the running state of reverb, delay, EQ, phaser, compressor and chorus
        (under the callback lock when bound); panner, gate and distortion keep theirs. */
    void reset() override;

    /** Hands the panner and the gate this block's transport (null without a play head). */
    void setHostPosition (const juce::AudioPlayHead::CurrentPositionInfo* position) noexcept;

    /** Before each block the rack runs: the trance gate restarts on the first note
        after silence. */
    void updateTranceGateRestart (bool notesHeld) noexcept;
    bool isTranceGateRestartPending() const noexcept { return gate->retrigger; }

    /** Lines the panner's LFO up with the host position while the host plays. */
    void syncPannerToHostPosition() noexcept { panner->syncToHostPosition(); }

    /** This rack's trance-gate step, for the gate panel. */
    int getCurrentGateStep() const noexcept { return gateStep.load (std::memory_order_relaxed); }

    /** A fixed destination-buffer table (tests); when null, the rack fills its own table
        before every block through destinationLookup. */
    const float* const* modulationBuffers = nullptr;

    /** The synthesiser's router: the buffer of a destination for the current block, or
        null while no matrix row targets it. Called on the audio thread; set by the owner
        before connectParameters. */
    std::function<const float* (int destination)> destinationLookup;

    void processStereo (float* left, float* right, int numSamples) override;

    calvet::MultiReverb* reverb = nullptr;
    calvet::QuixCompressor* compressor = nullptr;
    calvet::Phaser* phaser = nullptr;
    calvet::StereoChorus* chorus = nullptr;
    calvet::Delay* delay = nullptr;
    calvet::LFOPanner* panner = nullptr;
    calvet::TranceGate* gate = nullptr;
    calvet::MultiEQ* eq = nullptr;
    calvet::MultiDistortion* distortion = nullptr;

private:
    void setEqBand (int band, int field, float value);

    calvet::PluginState* pluginState = nullptr;
    ParameterHost* boundHost = nullptr;
    std::unique_ptr<ParameterHost> ownedHost;
    std::atomic<int> gateStep { 0 };
    std::array<const float*, 160> destinationTable {};
    int firstDestination = 0;
};
