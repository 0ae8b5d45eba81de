#include "content/BoundedChunkInputStream.h"
#include <limits>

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
    : source (std::move (s)), checkedSource (dynamic_cast<const CheckedInputStream*> (source.get()))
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

    // Every field is read whole or the walk ends: a file that ends, or whose read fails, at
    // any byte leaves nothing half read behind.
    juce::uint8 bytes[16];
    const auto readBytes = [this, &bytes] (int count) { return source->read (bytes, count) == count; };
    const auto word = [&bytes] (int at) { return juce::ByteOrder::littleEndianInt (bytes + at); };

    // The chunks as JUCE's readers walk them. WAV: after "WAVE" (or after an RF64 file's
    // "ds64" chunk), an ID, a little-endian length and the data padded to an even size.
    // AIFF: after "AIFF"/"AIFC", an ID, a big-endian length and the data, padded likewise.
    bool ok = readBytes (12);
    const auto first = ok ? word (0) : 0u;
    const bool isRF64 = first == fourCC ("RF64");
    const bool isRiff = first == fourCC ("RIFF") || isRF64;
    const bool isAiff = first == fourCC ("FORM");
    ok = ok && (isRiff ? word (8) == fourCC ("WAVE") : (isAiff && (word (8) == fourCC ("AIFF") || word (8) == fourCC ("AIFC"))));

    // An RF64 file's audio chunk length sits in its "ds64" chunk, after the RIFF size.
    juce::int64 rf64AudioLength = -1;
    if (ok && isRF64)
    {
        ok = readBytes (8) && word (0) == fourCC ("ds64");
        const auto length = word (4);
        ok = ok && length >= 28;
        const auto chunkStart = source->getPosition();
        ok = ok && readBytes (16);
        if (ok)
            rf64AudioLength = (juce::int64) juce::ByteOrder::littleEndianInt64 (bytes + 8);
        ok = ok && source->setPosition (chunkStart + length + (length & 1));
    }

    const auto audioChunk = isRiff ? fourCC ("data") : fourCC ("SSND");
    while (ok && source->getPosition() + 8 <= total && readBytes (8))
    {
        const auto id = word (0);
        const auto lengthOffset = source->getPosition() - 4;
        const auto length = isRiff ? word (4) : juce::ByteOrder::bigEndianInt (bytes + 4);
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
        ok = source->setPosition (isRiff ? end + (length & 1) : end + (end & 1));
    }

    source->setPosition (start);
}

namespace
{
    /** Where a stream whose read failed stands: past the end of any chunk a 32-bit length
        (or a 64-bit RF64 one from a real file) can reach, with room to add one to it. */
    constexpr juce::int64 pastEveryChunk = std::numeric_limits<juce::int64>::max() / 4;
}

bool BoundedChunkInputStream::hasReadFailed() const       { return checkedSource != nullptr && checkedSource->hasReadFailed(); }
juce::int64 BoundedChunkInputStream::getTotalLength()     { return source->getTotalLength(); }
bool BoundedChunkInputStream::isExhausted()               { return hasReadFailed() || source->isExhausted(); }
juce::int64 BoundedChunkInputStream::getPosition()        { return hasReadFailed() ? pastEveryChunk : source->getPosition(); }

bool BoundedChunkInputStream::setPosition (juce::int64 p)
{
    return ! hasReadFailed() && source->setPosition (p);
}

void BoundedChunkInputStream::skipNextBytes (juce::int64 numBytesToSkip)
{
    if (! hasReadFailed())
        source->skipNextBytes (numBytesToSkip);
}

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
