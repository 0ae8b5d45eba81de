/*
 * Turns mix and width into targets for the dry, direct wet and crossed wet ramps, with setMix
 * storing the dryHalf and wetQuarter that setWidth reuses.
 */
#include "effects/reverb/ReverbBase.h"
#include <cmath>

namespace calvet
{

ReverbBase::ReverbBase()
{
    // Negative means unmodulated: getModulation returns null for it.
    for (auto& d : destinations)
        d = -1;
}

void ReverbBase::setSampleRate (double newSampleRate)
{
    AudioComponent::setSampleRate (newSampleRate);
    const int length = (int) std::floor (newSampleRate * 0.03);
    for (auto* ramp : { &preDelayRamp, &sizeRamp, &dampingRamp, &dryRamp, &directWetRamp, &crossWetRamp })
        setRampLength (*ramp, length);
}

void ReverbBase::setMix (float newMix)
{
    mixValue = newMix;
    const float m = juce::jlimit (0.0f, 1.0f, newMix);
    // Dry holds full gain up to the middle, wet from there on: mix 0.75 gives dryHalf 0.25, so a
    // dry gain of 0.5, and wetQuarter 0.25.
    dryHalf = juce::jmin (1.0f - m, 0.5f);
    wetQuarter = juce::jmin (m, 0.5f) * 0.5f;
    dryRamp.setTarget (2.0f * dryHalf);
    directWetRamp.setTarget ((widthValue + 1.0f) * wetQuarter);
    crossWetRamp.setTarget ((1.0f - widthValue) * wetQuarter);
}

void ReverbBase::setWidth (float newWidth)
{
    widthValue = newWidth;
    dryRamp.setTarget (2.0f * dryHalf);
    directWetRamp.setTarget ((newWidth + 1.0f) * 1.5f * wetQuarter);
    crossWetRamp.setTarget ((1.0f - newWidth) * 1.5f * wetQuarter);
}

} // namespace calvet
