#include "gui/frame/GifDecoder.h"
#include "core/InputLimits.h"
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
struct MemorySource
{
    const GifByteType* data;
    std::size_t size;
    std::size_t position;
};

int readFromMemory (GifFileType* gif, GifByteType* destination, int length)
{
    auto& source = *static_cast<MemorySource*> (gif->UserData);
    const auto count = std::min ((std::size_t) std::max (length, 0), source.size - source.position);
    std::memcpy (destination, source.data + source.position, count);
    source.position += count;
    return (int) count;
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
} // namespace

bool isGif (const void* data, std::size_t size) noexcept
{
    return data != nullptr && size >= 6
           && (std::memcmp (data, GIF87_STAMP, 6) == 0 || std::memcmp (data, GIF89_STAMP, 6) == 0);
}

juce::Image decodeGif (const void* data, std::size_t size, std::int64_t maxPixels, std::int64_t* declaredPixels)
{
    if (declaredPixels != nullptr)
        *declaredPixels = 0;
    if (! isGif (data, size))
        return {};

    MemorySource source { static_cast<const GifByteType*> (data), size, 0 };
    int error = 0;
    const std::unique_ptr<GifFileType, CloseGif> gif (DGifOpen (&source, readFromMemory, &error));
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
    const bool hasAlpha = transparent >= 0;
    if (hasAlpha)
        palette[(size_t) transparent].setARGB (0, 0, 0, 0);

    juce::Image image (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, hasAlpha);
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        std::vector<GifPixelType> line ((size_t) width);
        for (const int y : rowOrder (height, picture.Interlace))
        {
            if (DGifGetLine (gif.get(), line.data(), width) == GIF_ERROR)
                return {};
            auto* destination = pixels.getLinePointer (y);
            for (int x = 0; x < width; ++x, destination += pixels.pixelStride)
            {
                const auto& colour = palette[line[(size_t) x]];
                if (hasAlpha)
                    reinterpret_cast<juce::PixelARGB*> (destination)->set (colour);
                else
                    reinterpret_cast<juce::PixelRGB*> (destination)->set (colour);
            }
        }
    }
    return image;
}

} // namespace calvet
