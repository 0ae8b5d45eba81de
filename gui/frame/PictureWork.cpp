/*
 * Charges each kind of decoding work against one allowance. The public methods pick a counter and
 * a weight and hand both to spend, which updates the raw count and the weighted total. Nothing
 * here lowers the total, so once a call returns false, later ones do too.
 */
#include "gui/frame/PictureWork.h"
#include <algorithm>
#include <limits>

namespace calvet
{

// A negative allowance becomes 0, which the first unit of work exceeds.
PictureWork::PictureWork (std::int64_t allowanceToGive) noexcept
    : allowance (std::max ((std::int64_t) 0, allowanceToGive))
{
}

bool PictureWork::spend (std::int64_t& count, std::int64_t amount, std::int64_t weight) noexcept
{
    // Zero or negative amounts can't win work back; the answer still tells whether the allowance
    // is passed.
    if (amount > 0)
    {
        count += amount;
        // Saturating: a claim of billions of blocks must not wrap around into room.
        const auto limit = std::numeric_limits<std::int64_t>::max() / 2;
        // Dividing avoids the overflow that multiplying first could cause. With limit 100, spent
        // 90 and weight 3, an amount of 3 gives 99, while 4 exceeds 10 / 3 and gives 100.
        spent = amount > (limit - spent) / weight ? limit : spent + amount * weight;
    }
    return ! isSpent();
}

bool PictureWork::spendBytesRead (std::int64_t bytes) noexcept
{
    return spend (counts.bytesRead, bytes, inputlimits::pictureWorkPerByteRead);
}

bool PictureWork::spendJpegBytes (std::int64_t bytes, JpegCoding coding) noexcept
{
    const auto weight = coding == JpegCoding::arithmetic           ? inputlimits::pictureWorkPerArithmeticJpegByte
                        : coding == JpegCoding::progressiveHuffman ? inputlimits::pictureWorkPerProgressiveJpegByte
                                                                   : inputlimits::pictureWorkPerHuffmanJpegByte;
    return spend (counts.jpegBytes, bytes, weight);
}

bool PictureWork::spendJpegBlocks (std::int64_t blocks) noexcept
{
    return spend (counts.jpegBlocks, blocks, inputlimits::pictureWorkPerJpegBlock);
}

bool PictureWork::spendInflatedBytes (std::int64_t bytes) noexcept
{
    return spend (counts.inflatedBytes, bytes, inputlimits::pictureWorkPerInflatedByte);
}

bool PictureWork::spendGifCodes (std::int64_t codes) noexcept
{
    return spend (counts.gifCodes, codes, inputlimits::pictureWorkPerGifCode);
}

bool PictureWork::spendPixels (std::int64_t pixels) noexcept
{
    return spend (counts.pixels, pixels, inputlimits::pictureWorkPerPixel);
}

bool PictureWork::spendMemory (std::int64_t bytes) noexcept
{
    return spend (counts.memoryBytes, bytes, inputlimits::pictureWorkPerByteOfMemory);
}

} // namespace calvet
