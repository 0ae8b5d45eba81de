/*
 * Keeps a window of unread bytes, from start to end, in one fixed buffer filled from the stream.
 * Decoders take bytes through read and peek, or straight from the held bytes followed by refill;
 * each of these gets new data through readMore, which also counts it as work.
 */
#include "gui/frame/PictureInput.h"
#include "core/FileInput.h"
#include <algorithm>
#include <cstring>

namespace calvet
{

PictureInput::PictureInput (juce::InputStream& streamToRead, PictureWork& workToCount)
    : stream (streamToRead), work (workToCount), buffer (pieceBytes)
{
    const auto total = stream.getTotalLength();
    // Measured from the stream's current position; a negative total leaves length at -1, meaning
    // unknown.
    if (total >= 0)
        length = std::max ((juce::int64) 0, total - stream.getPosition());
}

bool PictureInput::readMore()
{
    if (end == pieceBytes || work.isSpent() || (length >= 0 && given >= length) || stream.isExhausted())
        return false;

    auto wanted = (std::int64_t) (pieceBytes - end);
    if (length >= 0)
        wanted = std::min (wanted, length - given);
    const int got = stream.read (buffer.get() + end, (int) wanted);
    // Bytes from a read that failed are neither kept nor counted.
    if (got <= 0 || hasReadFailed())
        return false;
    end += (std::size_t) got;
    given += got;
    work.spendBytesRead (got);
    return true;
}

std::size_t PictureInput::peek (std::size_t count)
{
    count = std::min (count, pieceBytes);
    // readMore fills only the space after end: with 6 bytes held from 65530, a peek of 8 needs
    // them moved to the front first.
    if (heldBytes() < count && start > 0)
    {
        std::memmove (buffer.get(), buffer.get() + start, heldBytes());
        end -= start;
        start = 0;
    }
    while (heldBytes() < count && readMore())
    {
    }
    return heldBytes();
}

void PictureInput::consume (std::size_t count) noexcept
{
    start += std::min (count, heldBytes());
}

bool PictureInput::refill()
{
    start = end = 0;
    return readMore();
}

std::size_t PictureInput::read (void* destination, std::size_t count)
{
    auto* out = static_cast<std::uint8_t*> (destination);
    std::size_t done = 0;
    while (done < count)
    {
        if (heldBytes() == 0 && ! refill())
            break;
        const auto n = std::min (count - done, heldBytes());
        std::memcpy (out + done, held(), n);
        consume (n);
        done += n;
    }
    return done;
}

bool PictureInput::hasReadFailed() const
{
    return calvet::hasReadFailed (stream);
}

} // namespace calvet
