#pragma once

#include <juce_core/juce_core.h>

/** Writing a drawn LFO shape as a single-cycle wave file: 44100 Hz, mono, 24-bit PCM,
    the samples exactly as drawn (the LFO folders of the sound packs list such files). */
namespace LfoShapeExport
{
    constexpr int numSamples = 2048;

    /** The file a chosen name is saved as: ".wav" is added when the name lacks it. */
    juce::File withWavExtension (const juce::File& chosen);

    /** Writes the first 2048 values to the file, replacing any existing file entirely
        (written aside, then moved over it). False when nothing could be written; an
        existing file is then left as it was. */
    bool write (const float* values, int count, const juce::File& target);
}
