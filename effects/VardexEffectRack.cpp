#include "effects/VardexEffectRack.h"

VardexEffectRack::VardexEffectRack() = default;
VardexEffectRack::~VardexEffectRack() = default;

void VardexEffectRack::connectParameters (calvet::PluginState&, const juce::String&)
{
}

void VardexEffectRack::reset()
{
    for (auto& effect : effects)
        effect->reset();
}
