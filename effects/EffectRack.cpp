/*
 * Runs the owned effects in series over the same samples. For each position the order object gives
 * an index into the effect array, which is filled in the sequence of the addEffect calls.
 * Preparation and rate changes reach every effect, enabled or not, so one switched on later
 * already has the right rate.
 */
#include "effects/EffectRack.h"

namespace calvet
{

void EffectRack::addEffect (const juce::String& effectName, AudioComponent* effect)
{
    const juce::ScopedLock sl (rackLock);
    effect->setName (effectName);
    effects.add (effect);
    ++numEffects;
}

AudioComponent* EffectRack::getEffectAtPosition (int position) const noexcept
{
    // Without an order object the position itself is the index, so effects run as added.
    const int index = order != nullptr ? order->getIndex (position) : position;
    return juce::isPositiveAndBelow (index, numEffects) ? effects.getUnchecked (index) : nullptr;
}

void EffectRack::processStereo (float* left, float* right, int numSamples)
{
    if (numSamples <= 0)
        return;

    // An index listed at two positions runs its effect twice, and one listed nowhere does not run.
    for (int p = 0; p < numEffects; ++p)
        if (auto* effect = getEffectAtPosition (p))
            if (effect->isEnabled())
                effect->processStereo (left, right, numSamples);
}

void EffectRack::process (juce::AudioBuffer<float>& buffer)
{
    for (int p = 0; p < numEffects; ++p)
        if (auto* effect = getEffectAtPosition (p))
            if (effect->isEnabled())
                effect->process (buffer);
}

void EffectRack::prepare (double newSampleRate, int newBlockSize, int newNumChannels)
{
    for (auto* effect : effects)
        effect->prepare (newSampleRate, newBlockSize, newNumChannels);
}

void EffectRack::setSampleRate (double newSampleRate)
{
    for (auto* effect : effects)
        effect->setSampleRate (newSampleRate);
}

} // namespace calvet
