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
};
