/*
 * Encodes a 16-bit image as a PNG in memory through libpng. encodePng16 lays the samples out as
 * bytes, sets up the error return, and only then makes the writing calls. appendToBlock collects
 * the output piece by piece in the caller's block.
 */
#include "tools/vardex-content/Png16Writer.h"
#include <png.h>

namespace vardexcontent
{
namespace
{
void appendToBlock (png_structp png, png_bytep data, png_size_t length)
{
    static_cast<juce::MemoryBlock*> (png_get_io_ptr (png))->append (data, length);
}

void noFlush (png_structp) {}
}

bool encodePng16 (const Rgba16Image& image, juce::MemoryBlock& out)
{
    out.reset();
    png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct (png);
    if (info == nullptr)
    {
        png_destroy_write_struct (&png, nullptr);
        return false;
    }

    // PNG stores 16-bit samples big-endian.
    std::vector<png_byte> rows ((size_t) image.width * (size_t) image.height * 8);
    // rows is sized from the dimensions but filled by sample count, so samples must hold exactly
    // width * height * 4 values. 0x1234 is stored as 0x12, 0x34.
    for (size_t i = 0; i < image.samples.size(); ++i)
    {
        rows[i * 2] = (png_byte) (image.samples[i] >> 8);
        rows[i * 2 + 1] = (png_byte) (image.samples[i] & 0xff);
    }
    std::vector<png_bytep> rowPointers ((size_t) image.height);
    for (int y = 0; y < image.height; ++y)
        rowPointers[(size_t) y] = rows.data() + (size_t) y * (size_t) image.width * 8;

    // libpng reports errors by jumping back here, so this precedes the writing calls. Both vectors
    // are built earlier, so the jump skips no destructor.
    if (setjmp (png_jmpbuf (png)))
    {
        png_destroy_write_struct (&png, &info);
        return false;
    }

    png_set_write_fn (png, &out, appendToBlock, noFlush);
    png_set_IHDR (png, info, (png_uint_32) image.width, (png_uint_32) image.height, 16, PNG_COLOR_TYPE_RGB_ALPHA,
                  PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level (png, 9);
    png_set_rows (png, info, rowPointers.data());
    png_write_png (png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct (&png, &info);
    return out.getSize() > 0;
}
}
