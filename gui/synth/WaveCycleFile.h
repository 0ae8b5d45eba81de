#pragma once

#include <juce_core/juce_core.h>

/** The file a drawn wave cycle is exported as, LFO shape or wavetable frame alike: a mono,
    24-bit, 44.1 kHz WAV file of a fixed number of samples. */
namespace WaveCycleFile
{
/** Writes the values into a new file (which must not exist yet), padded with zeros or cut
    to length samples. False when the file cannot be written. */
bool write (const juce::File& file, const float* values, int count, int length);
}
