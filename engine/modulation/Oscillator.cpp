/*
 * Derives the phase increment from frequency and rate; a rate of zero or below leaves the
 * increment unchanged.
 */
#include "engine/modulation/Oscillator.h"

namespace calvet
{

void Oscillator::setSampleRate (double newSampleRate)
{
    sampleRate = newSampleRate;
    oscillatorRate = newSampleRate;
    updatePhaseIncrement();
}

void Oscillator::updatePhaseIncrement()
{
    if (oscillatorRate > 0.0)
        increment = (float) (frequency / oscillatorRate);
}

} // namespace calvet
