#include "content/BoundedChunkInputStream.h"

namespace calvet
{

namespace
{
    /** A chunk ID as InputStream::readInt() returns its four bytes. */
    constexpr juce::uint32 fourCC (const char* name) noexcept
    {
        return (juce::uint32) (juce::uint8) name[0] | ((juce::uint32) (juce::uint8) name[1] << 8)
             | ((juce::uint32) (juce::uint8) name[2] << 16) | ((juce::uint32) (juce::uint8) name[3] << 24);
    }
}

BoundedChunkInputStream::BoundedChunkInputStream (std::unique_ptr<juce::InputStream> s)
    : source (std::move (s))
{
    jassert (source != nullptr);
    findOverlongChunk();
}

void BoundedChunkInputStream::findOverlongChunk()
{
    const auto start = source->getPosition();
    const auto total = source->getTotalLength();
    if (total <= 0)
        return;

    // The chunks as JUCE's readers walk them. WAV: after "WAVE" (or after an RF64 file's
    // "ds64" chunk), an ID, a little-endian length and the data padded to an even size.
    // AIFF: after "AIFF"/"AIFC", an ID, a big-endian length and the data, padded likewise.
    const auto first = (juce::uint32) source->readInt();
    const bool isRF64 = first == fourCC ("RF64");
    const bool isRiff = first == fourCC ("RIFF") || isRF64;
    const bool isAiff = first == fourCC ("FORM");
    bool ok = isRiff || isAiff;

    if (ok)
    {
        source->skipNextBytes (4);
        const auto type = (juce::uint32) source->readInt();
        ok = isRiff ? type == fourCC ("WAVE") : (type == fourCC ("AIFF") || type == fourCC ("AIFC"));
    }

    // An RF64 file's audio chunk length sits in its "ds64" chunk, after the RIFF size.
    juce::int64 rf64AudioLength = -1;
    if (ok && isRF64)
    {
        ok = (juce::uint32) source->readInt() == fourCC ("ds64");
        const auto length = (juce::uint32) source->readInt();
        ok = ok && length >= 28;
        if (ok)
        {
            const auto chunkStart = source->getPosition();
            source->skipNextBytes (8);
            rf64AudioLength = source->readInt64();
            source->setPosition (chunkStart + length + (length & 1));
        }
    }

    const auto audioChunk = isRiff ? fourCC ("data") : fourCC ("SSND");
    while (ok && source->getPosition() + 8 <= total)
    {
        const auto id = (juce::uint32) source->readInt();
        const auto lengthOffset = source->getPosition();
        const auto length = isRiff ? (juce::uint32) source->readInt() : (juce::uint32) source->readIntBigEndian();
        const auto available = total - source->getPosition();

        if (id == audioChunk)
        {
            const auto claimed = isRF64 && length == 0xffffffffu ? rf64AudioLength : (juce::int64) length;
            audioChunkShort = claimed < 0 || claimed > available;
        }

        if (id != audioChunk && (juce::int64) length > available)
        {
            patchOffset = lengthOffset;
            for (int i = 0; i < 4; ++i)
            {
                const int shift = 8 * (isRiff ? i : 3 - i);
                patchBytes[i] = (juce::uint8) (((juce::uint64) available >> shift) & 0xff);
            }
            break; // the cut chunk ends the file: nothing follows it
        }

        const auto end = source->getPosition() + length;
        source->setPosition (isRiff ? end + (length & 1) : end + (end & 1));
    }

    source->setPosition (start);
}

juce::int64 BoundedChunkInputStream::getTotalLength()     { return source->getTotalLength(); }
bool BoundedChunkInputStream::isExhausted()               { return source->isExhausted(); }
juce::int64 BoundedChunkInputStream::getPosition()        { return source->getPosition(); }
bool BoundedChunkInputStream::setPosition (juce::int64 p) { return source->setPosition (p); }

int BoundedChunkInputStream::read (void* destBuffer, int maxBytesToRead)
{
    const auto position = source->getPosition();
    const int numRead = source->read (destBuffer, maxBytesToRead);

    if (patchOffset >= 0 && numRead > 0)
    {
        auto* bytes = static_cast<juce::uint8*> (destBuffer);
        for (int i = 0; i < 4; ++i)
        {
            const auto at = patchOffset + i - position;
            if (at >= 0 && at < numRead)
                bytes[at] = patchBytes[i];
        }
    }
    return numRead;
}

} // namespace calvet
