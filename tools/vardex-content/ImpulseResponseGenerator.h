#pragma once

#include <juce_core/juce_core.h>
#include <vector>

namespace vardexcontent
{
/** The built-in hall impulse response as a complete RIFF/WAVE file: PCM, mono, 44100 Hz,
    24-bit, 6.0 s (264,600 frames), with a short LIST/INFO chunk; 793,906 bytes. The
    response is synthesised from a fixed seed, so every run writes the same bytes. */
juce::MemoryBlock makeBuiltInImpulseResponse();

/** Writes it to target; returns false with a message on failure. */
bool writeBuiltInImpulseResponse (const juce::File& target, juce::String& error);

/** One response of the Factory pack: its name in the reverb's menu (the file name without
    ".wav") and its complete WAV file. */
struct FactoryImpulseResponse
{
    juce::String name;
    juce::MemoryBlock wav;
};

/** The Factory pack's responses, each a mono 24-bit 44.1 kHz WAV made from a fixed seed:
    "Cathedral" (the built-in response, byte for byte, so choosing it gives back the default
    sound), "Room" (a small room, 0.45 s), "Hall" (a concert hall, 2.1 s) and "Plate"
    (2.3 s, bright and dense from the start). */
std::vector<FactoryImpulseResponse> makeFactoryImpulseResponses();
}
