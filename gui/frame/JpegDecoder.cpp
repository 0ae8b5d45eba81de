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

/** libjpeg's progress monitor, which weighs each scan before it is decoded, and what it
    keeps: libjpeg calls it before each row of blocks it reads, and a new scan number there is
    a scan whose header was read and none of whose blocks was. */
struct ScanMonitor
{
    jpeg_progress_mgr functions; // first, so libjpeg's pointer to it is a pointer to this
    std::int64_t pictureBlocks = 0, allowedBlocks = 0, admittedBlocks = 0;
    std::int64_t decodedInEarlierScans = 0, decodedInScan = 0;
    int scan = 0;
};

struct Decoder
{
    jpeg_decompress_struct info {};
    ErrorManager errors {};
    jpeg_source_mgr source {};
    ScanMonitor monitor {};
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

/** The blocks of all the picture's components, as libjpeg keeps them for a picture of many
    scans: each component's rows and columns of blocks rounded up to whole MCUs. */
std::int64_t pictureBlocks (const jpeg_decompress_struct& info)
{
    const auto roundUp = [] (std::int64_t count, int multiple)
    {
        const auto step = (std::int64_t) std::max (multiple, 1);
        return (count + step - 1) / step * step;
    };
    std::int64_t blocks = 0;
    for (int c = 0; c < info.num_components; ++c)
    {
        const auto& component = info.comp_info[c];
        blocks += roundUp (component.width_in_blocks, component.h_samp_factor)
                  * roundUp (component.height_in_blocks, component.v_samp_factor);
    }
    return blocks;
}

/** The blocks the current scan decodes in its first iMCURows rows of MCUs (all of them when
    that is its whole height). A scan of one component holds that component's blocks, as many
    rows of them a row of MCUs as it is sampled vertically; a scan of several holds whole MCUs. */
std::int64_t blocksOfScan (const jpeg_decompress_struct& info, std::int64_t iMCURows)
{
    const std::int64_t rowsPerIMCURow = info.comps_in_scan == 1 ? info.cur_comp_info[0]->v_samp_factor : 1;
    const auto rows = std::min (iMCURows * rowsPerIMCURow, (std::int64_t) info.MCU_rows_in_scan);
    return rows * (std::int64_t) info.MCUs_per_row * (std::int64_t) info.blocks_in_MCU;
}

// Each scan passes over every block of the components it covers again, however few bytes it
// holds, so a small file of many scans over a large picture could keep the decoder busy for
// minutes: a scan that would take the decode past its budget of block passes is refused before
// any of its blocks is decoded, as is one past the limit of scans.
void limitScans (j_common_ptr common)
{
    if (! common->is_decompressor)
        return;
    const auto& info = *reinterpret_cast<j_decompress_ptr> (common);
    auto& monitor = *reinterpret_cast<ScanMonitor*> (info.progress);
    if (info.input_scan_number != monitor.scan)
    {
        monitor.decodedInEarlierScans += monitor.decodedInScan;
        monitor.decodedInScan = 0;
        monitor.scan = info.input_scan_number;
        const auto blocks = blocksOfScan (info, info.total_iMCU_rows);
        if (monitor.scan > inputlimits::maxJpegScans || blocks > monitor.allowedBlocks - monitor.admittedBlocks)
            jumpBackOnError (common);
        monitor.admittedBlocks += blocks;
    }
    monitor.decodedInScan = blocksOfScan (info, info.input_iMCU_row);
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
    d.monitor.functions.progress_monitor = limitScans;
    d.info.progress = &d.monitor.functions;
    return true;
}

bool readHeader (Decoder& d, const JpegPassBudget& budget)
{
    if (setjmp (d.errors.jumpBuffer) != 0)
        return false;

    if (jpeg_read_header (&d.info, TRUE) != JPEG_HEADER_OK)
        return false;
    // Every component's size in blocks is known once the header and the first scan's are read.
    d.monitor.pictureBlocks = pictureBlocks (d.info);
    d.monitor.allowedBlocks = std::max ((std::int64_t) budget.passesPerBlock * d.monitor.pictureBlocks,
                                        budget.leastBlockPasses);
    return true;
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
    return decodeJpeg (data, size, maxPixels, declaredPixels, {}, nullptr);
}

juce::Image decodeJpeg (const void* data, std::size_t size, std::int64_t maxPixels, std::int64_t* declaredPixels,
                        const JpegPassBudget& budget, JpegWork* work)
{
    if (declaredPixels != nullptr)
        *declaredPixels = 0;
    if (work != nullptr)
        *work = {};
    if (! isJpeg (data, size))
        return {};

    Decoder d;
    struct Release
    {
        Decoder& d;
        JpegWork* work;
        bool whole = false;
        ~Release()
        {
            if (work != nullptr)
            {
                const auto& monitor = d.monitor;
                // A picture read to its end decoded every block of every scan it began (the
                // monitor, which looks before each row, saw all but the last).
                *work = { monitor.scan, monitor.pictureBlocks, monitor.allowedBlocks,
                          whole ? monitor.admittedBlocks : monitor.decodedInEarlierScans + monitor.decodedInScan };
            }
            jpeg_destroy_decompress (&d.info);
        }
    } release { d, work };

    JSAMPARRAY row = nullptr;
    if (! create (d, data, size) || ! readHeader (d, budget))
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
    release.whole = true;
    return image;
}

} // namespace calvet
