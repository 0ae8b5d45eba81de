#include "gui/frame/PngDecoder.h"
#include "core/InputLimits.h"
#include "gui/frame/PictureInput.h"
#include <png.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace calvet
{

namespace
{
// Rows arrive in the byte order of JUCE's pixels, so they are decoded straight into the image:
// blue, green, red (and alpha after them).
static_assert (juce::PixelARGB::indexB == 0 && juce::PixelARGB::indexG == 1 && juce::PixelARGB::indexR == 2
                   && juce::PixelARGB::indexA == 3 && sizeof (juce::PixelARGB) == 4,
               "PNG rows are decoded as blue, green, red, alpha: the byte order of JUCE's ARGB pixels here");
static_assert (juce::PixelRGB::indexB == 0 && juce::PixelRGB::indexG == 1 && juce::PixelRGB::indexR == 2
                   && sizeof (juce::PixelRGB) == 3,
               "PNG rows are decoded as blue, green, red: the byte order of JUCE's RGB pixels here");

void readFromInput (png_structp png, png_bytep destination, png_size_t length)
{
    auto& input = *static_cast<PictureInput*> (png_get_io_ptr (png));
    if (input.read (destination, length) != length)
        png_error (png, "the picture ends early");
}

void jumpBackOnError (png_structp png, png_const_charp) { png_longjmp (png, 1); }
void ignoreWarning (png_structp, png_const_charp) {}

/** The most libpng may take at once: its own structures and zlib's until the header is read,
    then also a row of the widest pixels a PNG holds (16-bit RGBA, 8 bytes). Whatever a chunk
    claims, libpng gets no more: it passes over a chunk it gets no memory for, or gives the
    picture up. */
struct AllocationLimit
{
    std::size_t largest = inputlimits::pngWorkingBytes;
};

png_voidp allocate (png_structp png, png_alloc_size_t size)
{
    const auto& limit = *static_cast<const AllocationLimit*> (png_get_mem_ptr (png));
    return size <= limit.largest ? std::malloc (size) : nullptr;
}

void release (png_structp, png_voidp block) { std::free (block); }

struct Header
{
    png_uint_32 width = 0, height = 0;
    bool hasAlpha = false;
    int passes = 1;
    bool interlaced = false;
    int bitsPerPixel = 0; // as the data holds them, before any transform
};

// The two steps that can end in png_error, each with the jump buffer set in its own frame:
// libpng jumps back into it, and no object with a destructor lives there to be skipped.

bool readHeader (png_structp png, png_infop info, Header& header)
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    // Only the chunks that make the pixels are read: IHDR, PLTE, tRNS, IDAT and IEND. Every
    // other chunk (text, colour profiles, palettes for other screens, unknown ones) is passed
    // over unread, whatever length it claims (libpng 1.6 would take a text chunk whole first,
    // and only warn when it claims more than its chunk limit); none changes what this decoder
    // draws (JUCE's reader applies no gamma or colour profile either). libpng's own limits stay
    // as a second line: it keeps no text, sPLT or unknown chunk, and inflates none past the
    // working size.
    png_set_keep_unknown_chunks (png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_cache_max (png, 1);
    png_set_chunk_malloc_max (png, inputlimits::pngWorkingBytes);

    png_read_info (png, info);
    int bitDepth = 0, colourType = 0;
    int interlace = PNG_INTERLACE_NONE;
    png_get_IHDR (png, info, &header.width, &header.height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    header.interlaced = interlace != PNG_INTERLACE_NONE;
    header.bitsPerPixel = png_get_channels (png, info) * bitDepth;
    const bool transparentColour = png_get_valid (png, info, PNG_INFO_tRNS) != 0;
    header.hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || transparentColour;

    // Every kind of PNG arrives as 8-bit rows of blue, green, red, and alpha when the picture
    // has transparency (expanding a tRNS chunk gives the alpha).
    if (bitDepth == 16)
        png_set_strip_16 (png);
    if (colourType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8 || transparentColour)
        png_set_expand (png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb (png);
    png_set_bgr (png);
    header.passes = png_set_interlace_handling (png);
    return true;
}

/** Counts one row of a pass as work before it is decoded: its bytes as zlib inflates and
    libpng unfilters them, and its pixels as they are turned into JUCE's. False once the work is
    spent; a row that is not in the pass costs nothing. */
bool spendRow (PictureWork& work, const Header& header, int pass, png_uint_32 y)
{
    auto width = (std::int64_t) header.width;
    if (header.interlaced)
    {
        if (! PNG_ROW_IN_INTERLACE_PASS (y, pass))
            return ! work.isSpent();
        // The columns of the pass: those from its first, a step of 2^shift apart.
        const std::int64_t first = PNG_PASS_START_COL (pass), step = (std::int64_t) 1 << PNG_PASS_COL_SHIFT (pass);
        width = width > first ? (width - first + step - 1) / step : 0;
    }
    return work.spendInflatedBytes (1 + (width * header.bitsPerPixel + 7) / 8) && work.spendPixels (width);
}

bool readRows (png_structp png, png_infop info, const Header& header, const juce::Image::BitmapData& pixels,
               PictureWork& work)
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    // Here libpng takes its row buffers.
    png_read_update_info (png, info);
    const int channels = header.hasAlpha ? 4 : 3;
    if (png_get_bit_depth (png, info) != 8 || png_get_channels (png, info) != channels
        || png_get_rowbytes (png, info) != (png_size_t) header.width * (png_size_t) channels
        || pixels.pixelStride != channels)
        return false;

    // An interlaced picture passes over the rows several times, each pass adding its pixels.
    for (int pass = 0; pass < header.passes; ++pass)
        for (int y = 0; y < pixels.height; ++y)
        {
            if (! spendRow (work, header, pass, (png_uint_32) y))
                return false;
            png_read_row (png, pixels.getLinePointer (y), nullptr);
        }
    png_read_end (png, info);
    return true;
}

void premultiply (const juce::Image::BitmapData& pixels)
{
    for (int y = 0; y < pixels.height; ++y)
    {
        auto* pixel = reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (y));
        for (int x = 0; x < pixels.width; ++x)
            pixel[x].premultiply();
    }
}
} // namespace

bool isPng (const void* data, std::size_t size) noexcept
{
    return data != nullptr && size >= 8 && png_sig_cmp (static_cast<png_const_bytep> (data), 0, 8) == 0;
}

juce::Image decodePng (PictureInput& input, std::int64_t maxPixels, std::int64_t* declaredPixels)
{
    if (declaredPixels != nullptr)
        *declaredPixels = 0;
    // A PNG's header chunk comes first, 13 bytes long: data where it is not is damaged, and
    // libpng, which would pass over whatever length the first chunk claims, is not started.
    const auto held = input.peek (16);
    if (! isPng (input.held(), held) || held < 16 || std::memcmp (input.held() + 8, "\0\0\0\x0dIHDR", 8) != 0)
        return {};

    AllocationLimit limit;
    png_structp png = png_create_read_struct_2 (PNG_LIBPNG_VER_STRING, nullptr, jumpBackOnError, ignoreWarning,
                                                &limit, allocate, release);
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

    png_set_read_fn (png, &input, readFromInput);

    Header header;
    if (! readHeader (png, info, header) || header.width == 0 || header.height == 0)
        return {};
    const auto area = (std::int64_t) header.width * (std::int64_t) header.height;
    if (declaredPixels != nullptr)
        *declaredPixels = area;
    if (area > std::min (maxPixels, inputlimits::maxImagePixels))
        return {};
    limit.largest = inputlimits::pngWorkingBytes + (std::size_t) header.width * 8;
    if (! input.getWork().spendMemory (area * (header.hasAlpha ? 4 : 3)))
        return {};

    juce::Image image (header.hasAlpha ? juce::Image::ARGB : juce::Image::RGB, (int) header.width, (int) header.height,
                       header.hasAlpha);
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        if (! readRows (png, info, header, pixels, input.getWork()))
            return {};
        if (header.hasAlpha)
            premultiply (pixels);
    }
    return image;
}

juce::Image decodePng (const void* data, std::size_t size, std::int64_t maxPixels, std::int64_t* declaredPixels)
{
    return decodeFromMemory (data, size, [&] (PictureInput& input) { return decodePng (input, maxPixels, declaredPixels); });
}

} // namespace calvet
