#pragma once

#include <juce_core/juce_core.h>
#include "gui/frame/PictureWork.h"
#include <cstddef>
#include <cstdint>

namespace calvet
{

/** A picture's bytes as its decoder takes them: read from the stream a piece at a time into a
    buffer, never the whole file first, each piece counted as work. So a file is read only as
    far as its decoder gets: a header that says the picture is damaged or too large ends the
    read after its first piece, and a large file's bytes cost what reading them costs, up to
    the work allowed. Reads stop at the length the stream had at the start, when it has one. */
class PictureInput
{
public:
    static constexpr std::size_t pieceBytes = 65536;

    PictureInput (juce::InputStream& stream, PictureWork& work);

    /** Copies up to count bytes; fewer only where the data ends, a read fails or the work is
        spent. */
    std::size_t read (void* destination, std::size_t count);

    /** Makes the buffer hold at least count bytes (at most pieceBytes) when the data has them,
        and gives the number held. */
    std::size_t peek (std::size_t count);

    /** The bytes held, and their number: a decoder that reads from a buffer of its own (the
        JPEG one) takes them from here and asks for the next piece with refill(). */
    const std::uint8_t* held() const noexcept { return buffer.get() + start; }
    std::size_t heldBytes() const noexcept { return end - start; }

    /** Drops what is held and reads the next piece: false when nothing more comes (the data's
        end, a failed read, or the work spent). */
    bool refill();

    /** Bytes read from the stream so far. */
    std::int64_t getBytesGiven() const noexcept { return given; }

    /** True when a read of the stream failed (calvet::hasReadFailed), rather than the data
        ending: an unreadable file, not a damaged one. */
    bool hasReadFailed() const;

    PictureWork& getWork() noexcept { return work; }

private:
    /** Reads into the free space after the held bytes; false when nothing came. */
    bool readMore();
    void consume (std::size_t count) noexcept;

    juce::InputStream& stream;
    PictureWork& work;
    juce::HeapBlock<std::uint8_t> buffer;
    std::size_t start = 0, end = 0;
    std::int64_t given = 0, length = -1;
};

} // namespace calvet

namespace calvet
{

/** What a caller asks of a picture: refused above maxPixels (from its header, before any pixel
    memory is taken); above fitPixels (when not 0) decoded and then held at a reduced size of at
    most fitPixels, the way a tile drawn small needs. */
struct PictureRequest
{
    std::int64_t maxPixels = inputlimits::maxImagePixels;
    std::int64_t fitPixels = 0;
};

/** Runs a decoder that reads a PictureInput over data held in memory, with the work of one
    picture decoded on its own (inputlimits::pictureWorkPerPicture). */
template <typename Decode>
juce::Image decodeFromMemory (const void* data, std::size_t size, Decode&& decode)
{
    juce::MemoryInputStream stream (data, data != nullptr ? size : 0, false);
    PictureWork work (inputlimits::pictureWorkPerPicture);
    PictureInput input (stream, work);
    return decode (input);
}

} // namespace calvet
