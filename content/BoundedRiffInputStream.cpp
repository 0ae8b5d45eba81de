/*
 * Wraps a stream and walks its RIFF chunks once, in the constructor, to find the first chunk other
 * than "data" whose length runs past the end. The walk keeps just an offset and four replacement
 * bytes, then puts the source back where it stood. From then on read() lays those bytes over what
 * passes through, and the position is the source's own.
 */
#include "content/BoundedRiffInputStream.h"

namespace calvet
{

namespace
{
    // The first character lands in the lowest byte, matching the little-endian readInt() it is
    // compared with.
    constexpr juce::uint32 fourCC (const char* name) noexcept
    {
        return (juce::uint32) (juce::uint8) name[0] | ((juce::uint32) (juce::uint8) name[1] << 8)
             | ((juce::uint32) (juce::uint8) name[2] << 16) | ((juce::uint32) (juce::uint8) name[3] << 24);
    }
}

BoundedRiffInputStream::BoundedRiffInputStream (std::unique_ptr<juce::InputStream> s)
    : source (std::move (s))
{
    jassert (source != nullptr);
    findOverlongChunk();
}

void BoundedRiffInputStream::findOverlongChunk()
{
    const auto start = source->getPosition();
    const auto total = source->getTotalLength();
    if (total <= 0)
        return;

    // The chunks as JUCE's reader walks them: after "WAVE" (or after an RF64 file's
    // "ds64" chunk), each an ID, a 32-bit length and the data padded to an even size.
    const auto first = (juce::uint32) source->readInt();
    const bool isRF64 = first == fourCC ("RF64");
    if (first != fourCC ("RIFF") && ! isRF64)
    {
        source->setPosition (start);
        return;
    }

    source->skipNextBytes (4);
    bool ok = (juce::uint32) source->readInt() == fourCC ("WAVE");
    if (ok && isRF64)
    {
        ok = (juce::uint32) source->readInt() == fourCC ("ds64");
        const auto length = (juce::uint32) source->readInt();
        ok = ok && length >= 28;
        if (ok)
            source->setPosition (source->getPosition() + length + (length & 1));
    }

    // A whole 8-byte header must fit, so available below cannot go negative.
    while (ok && source->getPosition() + 8 <= total)
    {
        const auto id = (juce::uint32) source->readInt();
        const auto lengthOffset = source->getPosition();
        const auto length = (juce::uint32) source->readInt();
        const auto available = total - source->getPosition();

        if (id != fourCC ("data") && (juce::int64) length > available)
        {
            // With 300 bytes left, a claim of 1000 becomes 2C 01 00 00. The value fits four bytes
            // because it is smaller than the 32-bit length it replaces.
            patchOffset = lengthOffset;
            for (int i = 0; i < 4; ++i)
                patchBytes[i] = (juce::uint8) (((juce::uint64) available >> (8 * i)) & 0xff);
            break; // the cut chunk ends the file: nothing follows it
        }

        // A length of 5 advances 6 bytes. The 64-bit position comes first in the sum, so a length
        // near 4 GiB does not wrap.
        source->setPosition (source->getPosition() + length + (length & 1));
    }

    source->setPosition (start);
}

juce::int64 BoundedRiffInputStream::getTotalLength()   { return source->getTotalLength(); }
bool BoundedRiffInputStream::isExhausted()             { return source->isExhausted(); }
juce::int64 BoundedRiffInputStream::getPosition()      { return source->getPosition(); }
bool BoundedRiffInputStream::setPosition (juce::int64 p) { return source->setPosition (p); }

int BoundedRiffInputStream::read (void* destBuffer, int maxBytesToRead)
{
    // Taken before the read, which moves the position.
    const auto position = source->getPosition();
    const int numRead = source->read (destBuffer, maxBytesToRead);

    if (patchOffset >= 0 && numRead > 0)
    {
        auto* bytes = static_cast<juce::uint8*> (destBuffer);
        for (int i = 0; i < 4; ++i)
        {
            // A read may cover part of the field: with the patch at 40 and a read from 42, only
            // patchBytes[2] and [3] land, at bytes[0] and [1].
            const auto at = patchOffset + i - position;
            if (at >= 0 && at < numRead)
                bytes[at] = patchBytes[i];
        }
    }
    return numRead;
}

} // namespace calvet
