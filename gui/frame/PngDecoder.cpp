#include "gui/frame/PngDecoder.h"
#include "core/InputLimits.h"
#include <png.h>
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace calvet
{

namespace
{
struct MemorySource
{
    const png_byte* data;
    std::size_t size;
    std::size_t position;
};

void readFromMemory (png_structp png, png_bytep destination, png_size_t length)
{
    auto& source = *static_cast<MemorySource*> (png_get_io_ptr (png));
    if (length > source.size - source.position)
        png_error (png, "the picture ends early");
    std::memcpy (destination, source.data + source.position, length);
    source.position += length;
}

void jumpBackOnError (png_structp png, png_const_charp) { png_longjmp (png, 1); }
void ignoreWarning (png_structp, png_const_charp) {}

struct Header
{
    png_uint_32 width = 0, height = 0;
    bool hasAlpha = false;
};

// The two steps that can end in png_error, each with the jump buffer set in its own frame:
// libpng jumps back into it, and no object with a destructor lives there to be skipped.

bool readHeader (png_structp png, png_infop info, Header& header)
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    png_read_info (png, info);
    int bitDepth = 0, colourType = 0;
    png_get_IHDR (png, info, &header.width, &header.height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    const bool transparentColour = png_get_valid (png, info, PNG_INFO_tRNS) != 0;
    header.hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || transparentColour;

    // Every kind of PNG arrives as 8-bit RGBA rows.
    if (bitDepth == 16)
        png_set_strip_16 (png);
    if (colourType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8 || transparentColour)
        png_set_expand (png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb (png);
    png_set_filler (png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling (png);
    png_read_update_info (png, info);
    return png_get_rowbytes (png, info) == (png_size_t) header.width * 4;
}

bool readRows (png_structp png, png_infop info, png_bytepp rows)
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    png_read_image (png, rows);
    png_read_end (png, info);
    return true;
}

juce::Image toImage (const Header& header, const std::vector<png_bytep>& rows)
{
    const int width = (int) header.width, height = (int) header.height;
    juce::Image image (header.hasAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, header.hasAlpha);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        const png_byte* source = rows[(size_t) y];
        auto* destination = pixels.getLinePointer (y);
        for (int x = 0; x < width; ++x, source += 4, destination += pixels.pixelStride)
        {
            if (header.hasAlpha)
            {
                auto* pixel = reinterpret_cast<juce::PixelARGB*> (destination);
                pixel->setARGB (source[3], source[0], source[1], source[2]);
                pixel->premultiply();
            }
            else
            {
                reinterpret_cast<juce::PixelRGB*> (destination)->setARGB (0xff, source[0], source[1], source[2]);
            }
        }
    }
    return image;
}
} // namespace

bool isPng (const void* data, std::size_t size) noexcept
{
    return data != nullptr && size >= 8 && png_sig_cmp (static_cast<png_const_bytep> (data), 0, 8) == 0;
}

juce::Image decodePng (const void* data, std::size_t size, std::int64_t maxPixels, std::int64_t* declaredPixels)
{
    if (declaredPixels != nullptr)
        *declaredPixels = 0;
    if (! isPng (data, size))
        return {};

    png_structp png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, jumpBackOnError, ignoreWarning);
    if (png == nullptr)
        return {};
    png_infop info = png_create_info_struct (png);
    struct Release
    {
        png_structp& png;
        png_infop& info;
        ~Release() { png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr); }
    } release { png, info };
    if (info == nullptr)
        return {};

    MemorySource source { static_cast<const png_byte*> (data), size, 0 };
    png_set_read_fn (png, &source, readFromMemory);

    Header header;
    if (! readHeader (png, info, header) || header.width == 0 || header.height == 0)
        return {};
    const auto area = (std::int64_t) header.width * (std::int64_t) header.height;
    if (declaredPixels != nullptr)
        *declaredPixels = area;
    if (area > std::min (maxPixels, inputlimits::maxImagePixels))
        return {};

    std::vector<png_byte> buffer;
    std::vector<png_bytep> rows;
    try
    {
        buffer.resize ((size_t) header.width * 4 * header.height);
        rows.resize (header.height);
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = buffer.data() + y * (size_t) header.width * 4;

    if (! readRows (png, info, rows.data()))
        return {};

    return toImage (header, rows);
}

} // namespace calvet
