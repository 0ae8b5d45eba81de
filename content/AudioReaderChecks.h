#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace calvet
{

/** JUCE's WAV and AIFF readers copy samples through a block of 5760 bytes, a whole number
    of frames at a time: a frame larger than that (thousands of channels, or the absurd
    sample sizes a damaged AIFF header can claim) never leaves the loop. */
constexpr int largestReadableFrameBytes = 480 * 3 * 4;

/** True when a reader's header describes frames that can be read: a positive finite rate,
    at least one channel, 1..32 bits per sample and a frame within JUCE's read block. */
bool hasReadableFrames (const juce::AudioFormatReader& reader) noexcept;

} // namespace calvet
