#include "gui/frame/JpegDecoder.h"
#include "core/InputLimits.h"
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

namespace calvet
{

namespace
{
struct ErrorManager
{
    jpeg_error_mgr functions; // first, so libjpeg's pointer to it is a pointer to this
    std::jmp_buf jumpBuffer;
};

struct Decoder
{
    jpeg_decompress_struct info {};
    ErrorManager errors {};
    jpeg_source_mgr source {};
    jpeg_progress_mgr progress {};
};

[[noreturn]] void jumpBackOnError (j_common_ptr info)
{
    std::longjmp (reinterpret_cast<ErrorManager*> (info->err)->jumpBuffer, 1);
}

// Warnings (data libjpeg could read past, such as a few stray bytes before a marker) leave a
// picture, as they do in JUCE's reader; nothing is printed.
void ignoreMessage (j_common_ptr, int) {}
void ignoreOutput (j_common_ptr) {}

void startSource (j_decompress_ptr) {}
void endSource (j_decompress_ptr) {}

// The whole picture is in the buffer from the start: a request for more is data that ends early.
boolean runOutOfData (j_decompress_ptr info)
{
    ERREXIT (info, JERR_INPUT_EOF);
    return FALSE;
}

void skipData (j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    if ((unsigned long) count > info->src->bytes_in_buffer)
        ERREXIT (info, JERR_INPUT_EOF);
    info->src->next_input_byte += count;
    info->src->bytes_in_buffer -= (std::size_t) count;
}

// Each scan of a progressive picture passes over all of its blocks again, so a small file of
// many scans could keep the decoder busy for hours.
void limitScans (j_common_ptr common)
{
    if (common->is_decompressor && reinterpret_cast<j_decompress_ptr> (common)->input_scan_number > inputlimits::maxJpegScans)
        jumpBackOnError (common);
}

// The steps that can end in libjpeg's error handler, each with the jump buffer set in its own
// frame: libjpeg jumps back into it, and no object with a destructor lives there to be skipped.

bool create (Decoder& d, const void* data, std::size_t size)
{
    d.info.err = jpeg_std_error (&d.errors.functions);
    d.errors.functions.error_exit = jumpBackOnError;
    d.errors.functions.emit_message = ignoreMessage;
    d.errors.functions.output_message = ignoreOutput;
    if (setjmp (d.errors.jumpBuffer) != 0)
        return false;

    jpeg_create_decompress (&d.info);
    d.source.next_input_byte = static_cast<const JOCTET*> (data);
    d.source.bytes_in_buffer = size;
    d.source.init_source = startSource;
    d.source.fill_input_buffer = runOutOfData;
    d.source.skip_input_data = skipData;
    d.source.resync_to_restart = jpeg_resync_to_restart;
    d.source.term_source = endSource;
    d.info.src = &d.source;
    d.progress.progress_monitor = limitScans;
    d.info.progress = &d.progress;
    return true;
}

bool readHeader (Decoder& d)
{
    if (setjmp (d.errors.jumpBuffer) != 0)
        return false;

    return jpeg_read_header (&d.info, TRUE) == JPEG_HEADER_OK;
}

bool start (Decoder& d, JSAMPARRAY& row)
{
    if (setjmp (d.errors.jumpBuffer) != 0)
        return false;

    d.info.out_color_space = JCS_RGB;
    if (! jpeg_start_decompress (&d.info) || d.info.output_components != 3)
        return false;
    row = (*d.info.mem->alloc_sarray) (reinterpret_cast<j_common_ptr> (&d.info), JPOOL_IMAGE,
                                       d.info.output_width * 3, 1);
    return true;
}

bool readRows (Decoder& d, JSAMPARRAY row, const juce::Image::BitmapData& pixels)
{
    if (setjmp (d.errors.jumpBuffer) != 0)
        return false;

    while (d.info.output_scanline < d.info.output_height)
    {
        const auto y = (int) d.info.output_scanline;
        if (jpeg_read_scanlines (&d.info, row, 1) != 1)
            return false;

        const JSAMPLE* source = row[0];
        auto* destination = pixels.getLinePointer (y);
        for (int x = 0; x < pixels.width; ++x, source += 3, destination += pixels.pixelStride)
            reinterpret_cast<juce::PixelRGB*> (destination)->setARGB (0xff, source[0], source[1], source[2]);
    }
    // Read to the end-of-image marker: a picture cut short anywhere is refused.
    return jpeg_finish_decompress (&d.info) == TRUE;
}
} // namespace

bool isJpeg (const void* data, std::size_t size) noexcept
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    return data != nullptr && size >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
}

juce::Image decodeJpeg (const void* data, std::size_t size, std::int64_t maxPixels, std::int64_t* declaredPixels)
{
    if (declaredPixels != nullptr)
        *declaredPixels = 0;
    if (! isJpeg (data, size))
        return {};

    Decoder d;
    struct Release
    {
        jpeg_decompress_struct& info;
        ~Release() { jpeg_destroy_decompress (&info); }
    } release { d.info };

    JSAMPARRAY row = nullptr;
    if (! create (d, data, size) || ! readHeader (d))
        return {};
    const auto area = (std::int64_t) d.info.image_width * (std::int64_t) d.info.image_height;
    if (declaredPixels != nullptr)
        *declaredPixels = area;
    if (area > std::min (maxPixels, inputlimits::maxImagePixels) || ! start (d, row))
        return {};

    juce::Image image (juce::Image::RGB, (int) d.info.output_width, (int) d.info.output_height, false);
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        if (! readRows (d, row, pixels))
            return {};
    }
    return image;
}

} // namespace calvet
