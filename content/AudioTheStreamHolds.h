#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <functional>
#include <memory>

namespace calvet
{

/** Reads a reader's audio from its start into a new buffer of numChannels channels (the
    reader's first channel into channel 0, its second, when it has one, into channel 1),
    allocating only for audio its stream really holds, whatever its header claims.

    An uncompressed frame is always in the stream, so the length is capped at the stream's
    size in frames (JUCE's bytes per frame: channels * bits per sample / 8). A compressed header
    cannot be checked that way (a few bytes can hold a minute of silence): its buffer starts
    with room for four frames per byte of stream and grows only as decoded audio arrives, so
    the reader must lower its lengthInSamples when its stream ends early (CalvetAudioFormat's
    and VorbisAudioFormat's readers do; JUCE's FLAC and Ogg readers read silence past the end
    instead). An intact stream ends with a buffer of exactly its frames.

    Reads at most maximumFrames. Null when nothing loads, a read fails (the reader's, or one
    of the file's: see CheckedInputStream), shouldStop (asked before every chunk) says so,
    memory runs out or the stream's size is unknown. */
std::unique_ptr<juce::AudioBuffer<float>> readAudioTheStreamHolds (juce::AudioFormatReader& reader,
                                                                   bool compressed,
                                                                   juce::int64 maximumFrames,
                                                                   int numChannels,
                                                                   const std::function<bool()>& shouldStop = {});

} // namespace calvet
