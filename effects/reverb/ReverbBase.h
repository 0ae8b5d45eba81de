#pragma once

#include "effects/AudioComponent.h"
#include "effects/blocks/LinearRamp.h"

namespace calvet
{

/** Base of the rack's reverb algorithms: the setter interface, the 30 ms ramps that
    smooth every setting, the dry/wet and width laws and the modulation hook-up. The
    gain ramps start at 0, so a reverb is silent until setMix or setWidth has run. */
class ReverbBase : public AudioComponent
{
public:
    enum Destination { preDelayDestination, sizeDestination, modulationDestination, widthDestination,
                       mixDestination, dampingDestination, highCutDestination, numDestinations };

    ReverbBase();

    void setSampleRate (double newSampleRate) override;

    virtual void setPreDelay (float milliseconds) { preDelayRamp.setTarget (milliseconds); }
    virtual void setHighCut (float) {}
    virtual void setSize (float newSize) { sizeRamp.setTarget (newSize); }
    virtual void setDamping (float newDamping) { dampingRamp.setTarget (newDamping); }
    virtual void setMix (float newMix);
    virtual void setModulation (double) {}
    virtual void setWidth (float newWidth);
    /** Returns false when nothing was loaded (the previous response stays). */
    virtual bool loadImpulseResponse (const juce::String&) { return true; }
    virtual void clear() = 0;

    void setModulationBuffers (const float* const* table) noexcept { modulationBuffers = table; }
    void setDestination (Destination which, int number) noexcept { destinations[which] = number; }

    int destinations[numDestinations];
    float mixValue = 0.0f;
    const float* const* modulationBuffers = nullptr;
    LinearRamp preDelayRamp, sizeRamp, dampingRamp, dryRamp, directWetRamp, crossWetRamp;
    float widthValue = 0.5f, wetQuarter = 0.5f, dryHalf = 0.5f;

protected:
    /** The destination's buffer for this block, or null when it is not modulated. */
    const float* getModulation (Destination which) const noexcept
    {
        const int number = destinations[which];
        return modulationBuffers != nullptr && number >= 0 ? modulationBuffers[number] : nullptr;
    }
};

} // namespace calvet
