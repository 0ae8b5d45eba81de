#pragma once

#include <juce_core/juce_core.h>

namespace vardexcontent
{
/** The built-in hall impulse response as a complete RIFF/WAVE file: PCM, mono, 44100 Hz,
    24-bit, 6.0 s (264,600 frames), with a short LIST/INFO chunk; 793,906 bytes. The
    response is synthesised from a fixed seed, so every run writes the same bytes. */
juce::MemoryBlock makeBuiltInImpulseResponse();

/** Writes it to target; returns false with a message on failure. */
bool writeBuiltInImpulseResponse (const juce::File& target, juce::String& error);
}
