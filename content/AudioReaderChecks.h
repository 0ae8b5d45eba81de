#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <memory>

namespace calvet
{

/** JUCE's WAV and AIFF readers copy samples through a block of 5760 bytes, a whole number
    of frames at a time: a frame larger than that (thousands of channels, or the absurd
    sample sizes a damaged AIFF header can claim) never leaves the loop. */
constexpr int largestReadableFrameBytes = 480 * 3 * 4;

/** True when a reader's header describes frames that can be read: a positive finite rate,
    at least one channel, 1..32 bits per sample and a frame within JUCE's read block. */
bool hasReadableFrames (const juce::AudioFormatReader& reader) noexcept;

/** AudioFormat::createReaderFor for a reader whose constructor reads the stream's header and
    leaves the sample rate at 0 when the stream is not of its format. */
template <typename ReaderType>
juce::AudioFormatReader* openReader (juce::InputStream* stream, bool deleteStreamIfOpeningFails)
{
    if (stream == nullptr)
        return nullptr;

    auto reader = std::make_unique<ReaderType> (stream);
    if (reader->sampleRate > 0)
        return reader.release();

    // The reader deletes its stream: let go of it first when the caller keeps it.
    if (! deleteStreamIfOpeningFails)
        reader->input = nullptr;
    return nullptr;
}

} // namespace calvet
