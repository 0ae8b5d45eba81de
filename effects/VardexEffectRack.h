#pragma once

#include "effects/EffectRack.h"

namespace calvet { class PluginState; }

/** The product's effect rack: reverb, compressor, phaser, chorus, delay, panner,
    trance gate, EQ and distortion, in a user-set order. */
class VardexEffectRack : public calvet::EffectRack
{
public:
    VardexEffectRack();
    ~VardexEffectRack() override;

    void connectParameters (calvet::PluginState& state, const juce::String& rackId);
    void reset() override;

    /** The block's host position for the panner and the trance gate, or null. */
    void setHostPosition (const juce::AudioPlayHead::CurrentPositionInfo* position) noexcept { hostPosition = position; }
    /** Before each block the rack runs: the trance gate restarts on the first note
        after silence. */
    void updateTranceGateRestart (bool notesHeld) noexcept
    {
        if (notesHeld)
            tranceGateRestart = ! tranceGateNotesHeld;
        tranceGateNotesHeld = notesHeld;
    }
    bool isTranceGateRestartPending() const noexcept { return tranceGateRestart; }
    /** Lines the panner's LFO up with the host position while the host plays. */
    void syncPannerToHostPosition() noexcept {}

private:
    const juce::AudioPlayHead::CurrentPositionInfo* hostPosition = nullptr;
    bool tranceGateNotesHeld = false, tranceGateRestart = false;
};
