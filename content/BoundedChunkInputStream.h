#pragma once

#include "core/FileInput.h"
#include <memory>

namespace calvet
{

/** Reads a WAV (RIFF or RF64) or AIFF file through another stream, presenting the length of
    the first chunk other than the audio ("data", "SSND") that claims more bytes than the file
    still holds as exactly what it holds.

    JUCE's WAV and AIFF readers trust those lengths: they allocate what a metadata chunk
    claims and walk the loops a "smpl" chunk claims up to the claimed size, and a WAV "LIST"
    chunk running past the end of the file never lets its reading loop advance. A damaged or
    hostile file could so take gigabytes or never finish loading. Lengths that fit are passed
    on unchanged, so an intact file reads exactly as before; the audio chunk's length is never
    touched (a truncated recording still loads what it holds). Other streams pass through.

    Once a read of the file fails (see CheckedInputStream), the stream stands past the end of
    every chunk and stays there: JUCE's chunk walks end at a position, not at a failed read,
    and one of them (a WAV "LIST" chunk's "adtl" entries) would read the same empty entry for
    ever. hasReadFailed() then says so, and whoever loads the file fails the load. */
class BoundedChunkInputStream : public CheckedInputStream
{
public:
    explicit BoundedChunkInputStream (std::unique_ptr<juce::InputStream> source);

    /** True when a chunk length was cut. */
    bool hasCutLength() const noexcept { return patchOffset >= 0; }

    /** True when the audio chunk ("data", "SSND") claims more bytes than the file holds after
        its header: a reader would fill the missing frames with silence. Whoever needs the
        audio whole (a single-cycle frame) refuses such a file; a recording still loads what
        it holds. */
    bool isAudioChunkShort() const noexcept { return audioChunkShort; }

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;
    void skipNextBytes (juce::int64 numBytesToSkip) override;
    bool hasReadFailed() const override;

private:
    void findOverlongChunk();

    std::unique_ptr<juce::InputStream> source;
    const CheckedInputStream* checkedSource; // the source, when it can tell a failed read
    juce::int64 patchOffset = -1; // where the cut length's four bytes start
    juce::uint8 patchBytes[4] {};
    bool audioChunkShort = false;

    JUCE_DECLARE_NON_COPYABLE (BoundedChunkInputStream)
};

} // namespace calvet
