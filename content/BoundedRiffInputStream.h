#pragma once

#include <juce_core/juce_core.h>
#include <memory>

namespace calvet
{

/** Reads a WAV (RIFF or RF64) file through another stream, presenting the length of every
    chunk other than "data" cut to the bytes the file still holds after it.

    JUCE's WAV reader trusts those lengths: it allocates what a metadata chunk claims, walks
    the loops a "smpl" chunk claims up to the claimed size, and a "LIST" chunk that claims to
    run past the end of the file never lets its reading loop advance. A damaged or hostile
    file could so take gigabytes or never finish loading. Every length that fits is passed on
    unchanged, so an intact file reads exactly as before; the "data" chunk's length is never
    touched (a truncated recording keeps loading as it did). Any other stream passes through. */
class BoundedRiffInputStream : public juce::InputStream
{
public:
    explicit BoundedRiffInputStream (std::unique_ptr<juce::InputStream> source);

    /** True when a chunk length was cut. */
    bool hasCutLength() const noexcept { return patchOffset >= 0; }

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

private:
    void findOverlongChunk();

    std::unique_ptr<juce::InputStream> source;
    juce::int64 patchOffset = -1; // where the cut length's four bytes start
    juce::uint8 patchBytes[4] {};

    JUCE_DECLARE_NON_COPYABLE (BoundedRiffInputStream)
};

} // namespace calvet
