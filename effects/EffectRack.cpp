#include "effects/EffectRack.h"

namespace calvet
{

void EffectRack::processStereo (float* left, float* right, int numSamples)
{
    for (auto& effect : effects)
        if (effect->isEnabled())
            effect->processStereo (left, right, numSamples);
}

void EffectRack::prepare (double newSampleRate, int newBlockSize, int newNumChannels)
{
    AudioComponent::prepare (newSampleRate, newBlockSize, newNumChannels);
    for (auto& effect : effects)
        effect->prepare (newSampleRate, newBlockSize, newNumChannels);
}

void EffectRack::addEffect (std::unique_ptr<AudioComponent> effect)
{
    effects.push_back (std::move (effect));
}

AudioComponent* EffectRack::getEffect (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) effects.size()) ? effects[(size_t) index].get() : nullptr;
}

} // namespace calvet
