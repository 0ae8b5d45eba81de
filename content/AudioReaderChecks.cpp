/*
 * Judges a reader by its header fields alone, without reading samples.
 */
#include "content/AudioReaderChecks.h"
#include <cmath>

namespace calvet
{

bool hasReadableFrames (const juce::AudioFormatReader& reader) noexcept
{
    if (! (reader.sampleRate > 0.0 && std::isfinite (reader.sampleRate)))
        return false;
    if (reader.numChannels == 0 || reader.bitsPerSample == 0 || reader.bitsPerSample > 32)
        return false;
    // Bits round up to whole bytes: 2 channels of 12 bits take 2 * 2 = 4.
    const auto frameBytes = (juce::int64) reader.numChannels * (juce::int64) ((reader.bitsPerSample + 7) / 8);
    return frameBytes <= largestReadableFrameBytes;
}

} // namespace calvet
