#pragma once

#include "effects/AudioComponent.h"

namespace calvet
{

/** Base of the phase-accumulating generators that are DSP blocks. The phase runs from
    0 to 1 and advances by the increment (frequency / rate) per generated sample; the
    derived generator decides what the phase sounds like in getNextSample. */
class Oscillator : public AudioComponent
{
public:
    using AudioComponent::AudioComponent;

    float getNextSample() override = 0;
    float processSample (float) override { return 0.0f; }

    /** Stores the rate as the block's rate and the oscillator's, then recomputes the increment. */
    void setSampleRate (double newSampleRate) override;

    /** increment = frequency / oscillator rate. */
    virtual void updatePhaseIncrement();

    double twoPi = juce::MathConstants<double>::twoPi;
    float halfTurn = 22.0f / 7.0f;
    float increment = 0.0f;
    float phase = 0.0f;
    double frequency = 440.0;
    double oscillatorRate = 44100.0;
};

} // namespace calvet
