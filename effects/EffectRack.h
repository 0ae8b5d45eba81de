#pragma once

#include "effects/AudioComponent.h"
#include "effects/EffectRackOrder.h"

namespace calvet
{

/** A rack of named effects that run in place on a stereo pair, enabled ones only, in the
    order its EffectRackOrder gives. The order is read one entry at a time under the
    order's lock; entries that name no effect (a damaged saved state) are skipped. */
class EffectRack : public AudioComponent
{
public:
    EffectRack() = default;
    ~EffectRack() override = default;

    void process (juce::AudioBuffer<float>& buffer) override;
    void processStereo (float* left, float* right, int numSamples) override;
    void prepare (double newSampleRate, int newBlockSize, int newNumChannels) override;
    void setSampleRate (double newSampleRate) override;

    /** Names the effect and takes ownership of it. */
    void addEffect (const juce::String& effectName, AudioComponent* effect);
    int getNumEffects() const noexcept { return numEffects; }
    AudioComponent* getEffect (int index) const noexcept { return effects[index]; }

    /** The effect that runs at this position, or null (no order, bad entry). */
    AudioComponent* getEffectAtPosition (int position) const noexcept;

    EffectRackOrder* order = nullptr;

protected:
    int numEffects = 0;
    juce::CriticalSection rackLock;
    juce::OwnedArray<AudioComponent> effects;
};

} // namespace calvet
