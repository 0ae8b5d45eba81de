#pragma once

#include "effects/AudioComponent.h"
#include <vector>
#include <memory>

namespace calvet
{

/** A rack of named effects that process a stereo pair in place. */
class EffectRack : public AudioComponent
{
public:
    EffectRack() = default;
    ~EffectRack() override = default;

    void processStereo (float* left, float* right, int numSamples) override;
    void prepare (double newSampleRate, int newBlockSize, int newNumChannels) override;

    void addEffect (std::unique_ptr<AudioComponent> effect);
    int getNumEffects() const noexcept { return (int) effects.size(); }
    AudioComponent* getEffect (int index) const noexcept;

protected:
    std::vector<std::unique_ptr<AudioComponent>> effects;
};

} // namespace calvet
