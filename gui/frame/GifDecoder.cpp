#include "gui/frame/GifDecoder.h"
#include "core/InputLimits.h"
#include "gui/frame/PictureInput.h"
#include <gif_lib.h>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace calvet
{

namespace
{
int readFromInput (GifFileType* gif, GifByteType* destination, int length)
{
    auto& input = *static_cast<PictureInput*> (gif->UserData);
    return (int) input.read (destination, (std::size_t) std::max (length, 0));
}

struct CloseGif
{
    void operator() (GifFileType* gif) const noexcept { DGifCloseFile (gif, nullptr); }
};

/** Every index a picture's pixels can hold (a byte), so that an index past the end of the
    file's colour tables reads a colour (transparent black) rather than memory after them. */
using Palette = std::array<juce::PixelARGB, 256>;

void copyColours (const ColorMapObject* map, Palette& palette)
{
    if (map == nullptr)
        return;
    const int count = std::min (map->ColorCount, (int) palette.size());
    for (int i = 0; i < count; ++i)
        palette[(size_t) i].setARGB (0xff, map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
}

/** Reads records up to the first picture's descriptor; the transparent index is that of a
    graphic control extension before it, or -1. False when the data ends or is damaged first. */
bool findFirstPicture (GifFileType* gif, int& transparent)
{
    for (;;)
    {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType (gif, &type) == GIF_ERROR)
        {
            // A stray byte between records is passed over, as JUCE's reader does.
            if (gif->Error == D_GIF_ERR_WRONG_RECORD)
                continue;
            return false;
        }

        if (type == IMAGE_DESC_RECORD_TYPE)
            return DGifGetImageDesc (gif) == GIF_OK;

        if (type != EXTENSION_RECORD_TYPE)
            return false; // the file's end before any picture

        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension (gif, &code, &block) == GIF_ERROR)
            return false;
        // A block is its length and then its bytes: flags, delay (2), transparent index.
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4 && (block[1] & 1) != 0)
            transparent = block[4];
        while (block != nullptr)
            if (DGifGetExtensionNext (gif, &block) == GIF_ERROR)
                return false;
    }
}

/** The picture's rows in the order the data holds them: top to bottom, or when interlaced
    every eighth row from 0, every eighth from 4, every fourth from 2, every second from 1. */
std::vector<int> rowOrder (int height, bool interlaced)
{
    std::vector<int> rows;
    rows.reserve ((size_t) height);
    if (! interlaced)
    {
        for (int y = 0; y < height; ++y)
            rows.push_back (y);
        return rows;
    }
    const int starts[] = { 0, 4, 2, 1 }, steps[] = { 8, 8, 4, 2 };
    for (int pass = 0; pass < 4; ++pass)
        for (int y = starts[pass]; y < height; y += steps[pass])
            rows.push_back (y);
    return rows;
}

/** Expands the LZW codes of a picture's data blocks, which giflib hands over as they are, into
    colour indices. giflib's own expansion (DGifGetLine) sets all 4096 entries of its table at
    every clear code and reads codes for as long as the data lasts, so a small picture followed
    by megabytes of clear codes kept it busy for minutes. This one reads codes at the widths
    giflib reads them and builds the same table, so an intact picture gives the same indices,
    but its work follows the picture:
    - a clear code only moves the table's end back: the entries past the end are never read;
    - clear codes past a budget tied to the picture's pixels (inputlimits) are damage;
    - after the last pixel no code is read: the remaining blocks are passed over unread.
    Damage ends the picture: a code past the table's next entry, the end code or the end of
    the data before the last pixel (giflib would go on with made-up pixels for the first). */
class CodeExpander
{
public:
    CodeExpander (GifFileType* gifToRead, std::int64_t maxClearCodesToAllow, PictureWork& workToCount)
        : gif (gifToRead), maxClearCodes (maxClearCodesToAllow), work (workToCount)
    {
    }

    /** Reads the code size and the first data block. */
    bool start()
    {
        int codeSize = 0;
        if (DGifGetCode (gif, &codeSize, &block) == GIF_ERROR || codeSize < 0 || codeSize > 8)
            return false;
        dataEnded = block == nullptr;
        blockPosition = 0;
        pixelBits = codeSize;
        clearCode = 1 << codeSize;
        endCode = clearCode + 1;
        startOver();
        return true;
    }

    /** The next width indices, continuing where the last line ended; false on damage. */
    bool readLine (GifPixelType* line, int width)
    {
        int x = 0;
        while (x < width)
        {
            while (stackSize > 0 && x < width)
                line[x++] = stack[(size_t) --stackSize];
            if (x == width)
                break;

            int code = 0;
            if (! readCode (code))
                return false;
            if (code == clearCode)
            {
                if (++cost.clearCodes > maxClearCodes)
                    return false;
                startOver();
                continue;
            }
            if (! expand (code))
                return false;
        }
        return true;
    }

    /** Passes over the data blocks left after the last pixel, up to the empty one that ends
        them, without reading a code; false when the file ends first. */
    bool skipToTheEnd()
    {
        if (dataEnded)
            return true; // the empty block was read already
        for (;;)
        {
            if (DGifGetCodeNext (gif, &block) == GIF_ERROR)
                return false;
            if (block == nullptr)
                return true;
        }
    }

    GifDecodeCost cost;

    /** Counts the codes read since they were last counted as work. */
    void countCodesLeft() { work.spendGifCodes (cost.codes & (codesCountedAtOnce - 1)); }

private:
    static constexpr std::int64_t codesCountedAtOnce = 4096;
    static constexpr int maxCodeBits = 12;
    static constexpr int tableSize = 1 << maxCodeBits;
    static constexpr int noCode = -1;

    /** The table as a clear code leaves it: the pixel values and the two special codes. */
    void startOver()
    {
        codeBits = pixelBits + 1;
        widthLimit = 1 << codeBits;
        codesCounted = endCode + 1;
        tableEnd = endCode + 1;
        lastCode = noCode;
    }

    bool readByte (std::uint32_t& byte)
    {
        while (! dataEnded && blockPosition >= (int) block[0])
        {
            // An empty block ends the data; giflib hands it over as no block at all.
            if (DGifGetCodeNext (gif, &block) == GIF_ERROR)
                return false;
            dataEnded = block == nullptr;
            blockPosition = 0;
        }
        if (dataEnded)
            return false;
        byte = block[1 + blockPosition++];
        return true;
    }

    /** The next code, least significant bit first, at the current width. The width grows as
        giflib grows it: a count that starts at the table's first free entry goes up with every
        code read, the first after a clear code too (which adds no entry), and once it passes
        2^width the codes are a bit wider, up to 12 bits. For code sizes from 2 on, that is as
        the next entry needs the wider code, as every encoder and JUCE's reader count. */
    bool readCode (int& code)
    {
        while (bitCount < codeBits)
        {
            std::uint32_t byte = 0;
            if (! readByte (byte))
                return false;
            bits |= byte << bitCount;
            bitCount += 8;
        }
        code = (int) (bits & ((1u << codeBits) - 1));
        bits >>= codeBits;
        bitCount -= codeBits;
        // Counted as work a few thousand at a time.
        if ((++cost.codes & (codesCountedAtOnce - 1)) == 0 && ! work.spendGifCodes (codesCountedAtOnce))
            return false;

        if (codesCounted <= tableSize && ++codesCounted > widthLimit && codeBits < maxCodeBits)
        {
            widthLimit <<= 1;
            ++codeBits;
        }
        return true;
    }

    /** Puts a code's indices on the stack (last index first) and adds the table entry the
        previous code and this one's first index make. */
    bool expand (int code)
    {
        int first = 0;
        if (code < clearCode)
        {
            first = code;
            stack[(size_t) stackSize++] = (GifPixelType) code;
        }
        else if (code > endCode && code < tableEnd)
        {
            first = pushString (code);
        }
        else if (code == tableEnd && lastCode != noCode)
        {
            // The entry this code itself adds: the previous code's indices and their first again.
            stack[(size_t) stackSize++] = (GifPixelType) lastFirst;
            first = pushString (lastCode);
        }
        else
        {
            return false; // the end code, or a code past the table's next entry
        }

        if (lastCode != noCode && tableEnd < tableSize)
        {
            prefix[(size_t) tableEnd] = (std::uint16_t) lastCode;
            suffix[(size_t) tableEnd] = (GifPixelType) first;
            ++tableEnd;
        }
        lastCode = code;
        lastFirst = first;
        return true;
    }

    /** Pushes the indices of a code below the table's end; gives the first of them. Every
        entry's prefix is a code before it, so the walk ends, within the stack's size. */
    int pushString (int code)
    {
        while (code > endCode)
        {
            stack[(size_t) stackSize++] = suffix[(size_t) code];
            code = prefix[(size_t) code];
        }
        stack[(size_t) stackSize++] = (GifPixelType) code;
        return code;
    }

    GifFileType* const gif;
    const std::int64_t maxClearCodes;
    PictureWork& work;

    GifByteType* block = nullptr; // giflib's buffer: a block's length, then its bytes
    int blockPosition = 0;
    bool dataEnded = true;
    std::uint32_t bits = 0;
    int bitCount = 0;

    int pixelBits = 0, clearCode = 0, endCode = 0;
    int codeBits = 0, widthLimit = 0, codesCounted = 0, tableEnd = 0;
    int lastCode = noCode, lastFirst = 0;

    // Entries from endCode + 1 up to tableEnd hold a prefix code and a last index; the string of
    // an entry is shorter than its code, so the stack holds any one.
    std::array<std::uint16_t, tableSize> prefix {};
    std::array<GifPixelType, tableSize> suffix {};
    std::array<GifPixelType, tableSize + 1> stack {};
    int stackSize = 0;
};

/** The picture's pixels, through its palette; an invalid image on damage. */
juce::Image readPixels (CodeExpander& codes, const GifImageDesc& picture, const Palette& palette, bool hasAlpha,
                        PictureWork& work)
{
    if (! codes.start())
        return {};
    juce::Image image (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, picture.Width, picture.Height, hasAlpha);
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        std::vector<GifPixelType> line ((size_t) picture.Width);
        for (const int y : rowOrder (picture.Height, picture.Interlace))
        {
            if (! work.spendPixels (picture.Width) || ! codes.readLine (line.data(), picture.Width))
                return {};
            auto* destination = pixels.getLinePointer (y);
            for (int x = 0; x < picture.Width; ++x, destination += pixels.pixelStride)
            {
                const auto& colour = palette[line[(size_t) x]];
                if (hasAlpha)
                    reinterpret_cast<juce::PixelARGB*> (destination)->set (colour);
                else
                    reinterpret_cast<juce::PixelRGB*> (destination)->set (colour);
            }
        }
    }
    if (! codes.skipToTheEnd())
        return {};
    return image;
}
} // namespace

bool isGif (const void* data, std::size_t size) noexcept
{
    return data != nullptr && size >= 6
           && (std::memcmp (data, GIF87_STAMP, 6) == 0 || std::memcmp (data, GIF89_STAMP, 6) == 0);
}

juce::Image decodeGif (const void* data, std::size_t size, std::int64_t maxPixels, std::int64_t* declaredPixels,
                       GifDecodeCost* cost)
{
    return decodeFromMemory (data, size, [&] (PictureInput& input) { return decodeGif (input, maxPixels, declaredPixels, cost); });
}

juce::Image decodeGif (PictureInput& input, std::int64_t maxPixels, std::int64_t* declaredPixels, GifDecodeCost* cost)
{
    if (declaredPixels != nullptr)
        *declaredPixels = 0;
    if (cost != nullptr)
        *cost = {};
    if (! isGif (input.held(), input.peek (6)))
        return {};

    int error = 0;
    const std::unique_ptr<GifFileType, CloseGif> gif (DGifOpen (&input, readFromInput, &error));
    // JUCE's reader refuses a logical screen without area, whatever the picture's own size.
    if (gif == nullptr || gif->SWidth <= 0 || gif->SHeight <= 0)
        return {};

    Palette palette {};
    copyColours (gif->SColorMap, palette);

    int transparent = -1;
    if (! findFirstPicture (gif.get(), transparent))
        return {};

    const auto& picture = gif->Image;
    const int width = picture.Width, height = picture.Height;
    if (width <= 0 || height <= 0)
        return {};
    const auto area = (std::int64_t) width * (std::int64_t) height;
    if (declaredPixels != nullptr)
        *declaredPixels = area;
    if (area > std::min (maxPixels, inputlimits::maxImagePixels))
        return {};

    copyColours (picture.ColorMap, palette);
    if (transparent >= 0)
        palette[(size_t) transparent].setARGB (0, 0, 0, 0);

    auto& work = input.getWork();
    if (! work.spendMemory (area * (transparent >= 0 ? 4 : 3)))
        return {};
    const auto codes = std::make_unique<CodeExpander> (
        gif.get(), area * inputlimits::maxGifClearCodesPerPixel + inputlimits::extraGifClearCodes, work);
    auto image = readPixels (*codes, picture, palette, transparent >= 0, work);
    codes->countCodesLeft();
    if (cost != nullptr)
        *cost = codes->cost;
    return work.isSpent() ? juce::Image() : image;
}

} // namespace calvet
