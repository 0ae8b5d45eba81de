#pragma once

#include "effects/reverb/ReverbBase.h"
#include <atomic>

namespace calvet
{

/** The rack's "Reverb" slot: owns the plate, room and convolution algorithms, hands
    every setting to all three and runs only the selected one, so a switch finds the
    new algorithm's settings current. */
class MultiReverb : public ReverbBase
{
public:
    enum Algorithm { plate, room, convolution };

    MultiReverb();

    void processStereo (float* left, float* right, int numSamples) override;
    void prepare (double newSampleRate, int newBlockSize, int newNumChannels) override;
    void setSampleRate (double newSampleRate) override;
    void setPreDelay (float) override;
    void setHighCut (float) override;
    void setSize (float) override;
    void setDamping (float) override;
    void setMix (float) override;
    void setModulation (double) override;
    void setWidth (float) override;
    bool loadImpulseResponse (const juce::String& path) override;
    void clear() override;

    /** Selects by the parameter's 1-based value: clamp(round(v - 1), 0, 2). */
    void selectAlgorithm (float parameterValue) noexcept;
    int getSelectedAlgorithm() const noexcept { return selected.load(); }
    ReverbBase* getAlgorithm (int index) const noexcept { return algorithms[index]; }
    int getNumAlgorithms() const noexcept { return algorithms.size(); }

    void setModulationBuffers (const float* const* table) noexcept;
    void setPreDelayDestination (int n) noexcept  { setDestinationOfAll (preDelayDestination, n); }
    void setSizeDestination (int n) noexcept      { setDestinationOfAll (sizeDestination, n); }
    void setModulationDestination (int n) noexcept { setDestinationOfAll (modulationDestination, n); }
    void setWidthDestination (int n) noexcept     { setDestinationOfAll (widthDestination, n); }
    void setMixDestination (int n) noexcept       { setDestinationOfAll (mixDestination, n); }
    void setDampingDestination (int n) noexcept   { setDestinationOfAll (dampingDestination, n); }
    void setHighCutDestination (int n) noexcept   { setDestinationOfAll (highCutDestination, n); }

private:
    void setDestinationOfAll (Destination which, int number) noexcept;

    juce::OwnedArray<ReverbBase> algorithms;
    std::atomic<int> selected { plate };
};

} // namespace calvet
