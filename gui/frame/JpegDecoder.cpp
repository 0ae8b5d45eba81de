#include "gui/frame/JpegDecoder.h"
#include "core/InputLimits.h"
#include "gui/frame/PictureInput.h"
#include <algorithm>
#include <array>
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
    PictureInput* input = nullptr;
    std::int64_t codedBytesCounted = 0;
    bool countingCodedBytes = false;
    bool repeatedBand = false;

    /** For each component and coefficient, the lowest bit its scans decoded so far (a scan's
        Al), or -1 before any scan decoded it. */
    std::array<std::array<signed char, DCTSIZE2>, MAX_COMPONENTS> decodedDownTo {};
};

struct Decoder
{
    jpeg_decompress_struct info {};
    ErrorManager errors {};
    jpeg_source_mgr source {};
    ScanMonitor monitor {};
};

/** The input of the picture: libjpeg's source reads the buffer of the PictureInput, which
    counts every piece it reads as work. */
PictureInput& inputOf (j_decompress_ptr info)
{
    return *reinterpret_cast<ScanMonitor*> (info->progress)->input;
}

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

/** Decoding a byte of a JPEG's data costs what its coding costs (progressive Huffman-coded
    data several times what sequential data does, arithmetic-coded data more again): once the
    frame header says how the picture is coded, every byte read after it counts again at that
    weight, when it is read. The segments before it (camera data, a thumbnail) are passed over,
    not decoded. False once the work is spent. */
bool countCodedBytes (j_decompress_ptr info)
{
    auto& monitor = *reinterpret_cast<ScanMonitor*> (info->progress);
    auto& work = monitor.input->getWork();
    if (info->image_width == 0)
        return ! work.isSpent(); // no frame header yet
    const auto given = monitor.input->getBytesGiven();
    if (! monitor.countingCodedBytes)
    {
        // What libjpeg has not taken yet of what was read lies after the frame header.
        monitor.countingCodedBytes = true;
        monitor.codedBytesCounted = given - (std::int64_t) info->src->bytes_in_buffer;
    }
    const auto uncounted = given - monitor.codedBytesCounted;
    monitor.codedBytesCounted = given;
    const auto coding = info->arith_code          ? PictureWork::JpegCoding::arithmetic
                        : info->progressive_mode ? PictureWork::JpegCoding::progressiveHuffman
                                                 : PictureWork::JpegCoding::huffman;
    return work.spendJpegBytes (uncounted, coding);
}

// The next piece of the file; its end, a failed read or the work spent is data that ends early.
boolean readNextPiece (j_decompress_ptr info)
{
    auto& input = inputOf (info);
    if (! input.refill())
        ERREXIT (info, JERR_INPUT_EOF);
    info->src->next_input_byte = input.held();
    info->src->bytes_in_buffer = input.heldBytes();
    if (! countCodedBytes (info))
        ERREXIT (info, JERR_INPUT_EOF);
    return TRUE;
}

void skipData (j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    auto left = (unsigned long) count;
    while (left > info->src->bytes_in_buffer)
    {
        left -= (unsigned long) info->src->bytes_in_buffer;
        readNextPiece (info);
    }
    info->src->next_input_byte += left;
    info->src->bytes_in_buffer -= (std::size_t) left;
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

/** Whether the scan just begun decodes again what an earlier scan decoded, which breaks the
    format (libjpeg decodes it after a warning, or without one): in a progressive picture a
    coefficient's first scan, or the refinement of a bit already refined; otherwise a component
    that an earlier scan held. Notes what the scan decodes. */
bool repeatsABand (const jpeg_decompress_struct& info, ScanMonitor& monitor)
{
    for (int c = 0; c < info.comps_in_scan; ++c)
    {
        const int component = info.cur_comp_info[c]->component_index;
        if (component < 0 || component >= MAX_COMPONENTS)
            return true;
        auto& downTo = monitor.decodedDownTo[(size_t) component];
        if (! info.progressive_mode)
        {
            if (downTo[0] >= 0)
                return true;
            downTo[0] = 0;
            continue;
        }
        for (int k = std::max (info.Ss, 0); k <= std::min (info.Se, DCTSIZE2 - 1); ++k)
        {
            const int before = downTo[(size_t) k];
            if (before >= 0 && (info.Ah == 0 || before < info.Ah))
                return true;
            downTo[(size_t) k] = (signed char) info.Al;
        }
    }
    return false;
}

// Each scan passes over every block of the components it covers again, however few bytes it
// holds, so a small file of many scans over a large picture could keep the decoder busy for
// minutes: a scan that would take the decode past its budget of block passes, or its blocks
// past the work left, is refused before any of its blocks is decoded, as is one past the limit
// of scans and one that decodes a band again.
void limitScans (j_common_ptr common)
{
    if (! common->is_decompressor)
        return;
    auto* const decompressor = reinterpret_cast<j_decompress_ptr> (common);
    const auto& info = *decompressor;
    auto& monitor = *reinterpret_cast<ScanMonitor*> (info.progress);
    if (info.input_scan_number != monitor.scan && info.input_scan_number > 0)
    {
        monitor.decodedInEarlierScans += monitor.decodedInScan;
        monitor.decodedInScan = 0;
        monitor.scan = info.input_scan_number;
        const auto blocks = blocksOfScan (info, info.total_iMCU_rows);
        if (monitor.scan > inputlimits::maxJpegScans || blocks > monitor.allowedBlocks - monitor.admittedBlocks)
            jumpBackOnError (common);
        if (repeatsABand (info, monitor))
        {
            monitor.repeatedBand = true;
            jumpBackOnError (common);
        }
        if (! monitor.input->getWork().spendJpegBlocks (blocks))
            jumpBackOnError (common);
        monitor.admittedBlocks += blocks;
    }
    if (! countCodedBytes (decompressor))
        jumpBackOnError (common);
    monitor.decodedInScan = blocksOfScan (info, info.input_iMCU_row);
}

// The steps that can end in libjpeg's error handler, each with the jump buffer set in its own
// frame: libjpeg jumps back into it, and no object with a destructor lives there to be skipped.

bool create (Decoder& d, PictureInput& input)
{
    d.info.err = jpeg_std_error (&d.errors.functions);
    d.errors.functions.error_exit = jumpBackOnError;
    d.errors.functions.emit_message = ignoreMessage;
    d.errors.functions.output_message = ignoreOutput;
    if (setjmp (d.errors.jumpBuffer) != 0)
        return false;

    jpeg_create_decompress (&d.info);
    d.source.next_input_byte = input.held();
    d.source.bytes_in_buffer = input.heldBytes();
    d.source.init_source = startSource;
    d.source.fill_input_buffer = readNextPiece;
    d.source.skip_input_data = skipData;
    d.source.resync_to_restart = jpeg_resync_to_restart;
    d.source.term_source = endSource;
    d.info.src = &d.source;
    d.monitor.functions.progress_monitor = limitScans;
    d.monitor.input = &input;
    for (auto& component : d.monitor.decodedDownTo)
        component.fill (-1);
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

/** The smallest scale libjpeg decodes at for little cost (1/1, 1/2, 1/4, 1/8) whose picture
    has at most fitPixels pixels; 1 when fitPixels is 0 or none does. */
unsigned int scaleDenominator (const jpeg_decompress_struct& info, std::int64_t fitPixels)
{
    if (fitPixels <= 0)
        return 1;
    for (unsigned int denominator = 1; denominator <= 8; denominator *= 2)
    {
        const auto scaled = [denominator] (JDIMENSION size) { return ((std::int64_t) size + denominator - 1) / denominator; };
        if (scaled (info.image_width) * scaled (info.image_height) <= fitPixels)
            return denominator;
    }
    return 8;
}

bool start (Decoder& d, JSAMPARRAY& row, std::int64_t fitPixels)
{
    if (setjmp (d.errors.jumpBuffer) != 0)
        return false;

    d.info.scale_num = 1;
    d.info.scale_denom = scaleDenominator (d.info, fitPixels);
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

    auto& work = d.monitor.input->getWork();
    while (d.info.output_scanline < d.info.output_height)
    {
        const auto y = (int) d.info.output_scanline;
        if (! work.spendPixels (pixels.width))
            return false;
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
    return decodeFromMemory (data, size, [&] (PictureInput& input)
                             { return decodeJpeg (input, { maxPixels, 0 }, declaredPixels, budget, work); });
}

juce::Image decodeJpeg (PictureInput& input, const PictureRequest& request, std::int64_t* declaredPixels,
                        const JpegPassBudget& budget, JpegWork* work)
{
    if (declaredPixels != nullptr)
        *declaredPixels = 0;
    if (work != nullptr)
        *work = {};
    if (! isJpeg (input.held(), input.peek (3)))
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
                          whole ? monitor.admittedBlocks : monitor.decodedInEarlierScans + monitor.decodedInScan,
                          monitor.repeatedBand };
            }
            jpeg_destroy_decompress (&d.info);
        }
    } release { d, work };

    JSAMPARRAY row = nullptr;
    if (! create (d, input) || ! readHeader (d, budget))
        return {};
    const auto area = (std::int64_t) d.info.image_width * (std::int64_t) d.info.image_height;
    if (declaredPixels != nullptr)
        *declaredPixels = area;
    if (area > std::min (request.maxPixels, inputlimits::maxImagePixels))
        return {};
    // A picture of several scans keeps the coefficients of all its blocks until its last scan:
    // libjpeg takes that memory as it starts.
    auto& pictureWork = input.getWork();
    if (jpeg_has_multiple_scans (&d.info) && ! pictureWork.spendMemory (d.monitor.pictureBlocks * (std::int64_t) sizeof (JBLOCK)))
        return {};
    if (! start (d, row, request.fitPixels)
        || ! pictureWork.spendMemory ((std::int64_t) d.info.output_width * d.info.output_height * 3))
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
