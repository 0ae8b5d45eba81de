/*
 * Makes the pictures and picture files that decoder tests read, all in memory: JPEG, GIF and PNG
 * written through libjpeg, giflib, libpng and JUCE, and GIFs put together byte by byte from a
 * given list of LZW codes. Pixels come from a seed or from arithmetic on the coordinates, so the
 * same arguments draw the same picture. A second group takes a finished file and returns a changed
 * copy with an extra chunk, a false size, repeated scans or damaged bytes, leaving its input as it
 * was. Those functions find their place with findJpegMarker or findGifPicture, which rely on the
 * start of the file being well formed.
 */
#include "support/PictureFixtures.h"
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace vardextest
{
// The random bytes are drawn line by line in a fixed order, so size, seed and alpha together
// settle every pixel. Changing the order of the draws changes the picture that a seed stands for.
juce::Image noisePicture (int width, int height, juce::int64 seed, bool withAlpha)
{
    juce::Random random (seed);
    // Not cleared, since the loop below writes each line across its full pixel stride.
    juce::Image picture (withAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, false);
    const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
    {
        auto* line = pixels.getLinePointer (y);
        for (int x = 0; x < width * pixels.pixelStride; ++x)
            line[x] = (juce::uint8) random.nextInt (256);
        // JUCE's ARGB pixels hold colour already multiplied by alpha, so no channel may exceed it.
        // Raw random bytes break that rule until they are premultiplied.
        if (withAlpha)
            for (int x = 0; x < width; ++x)
                reinterpret_cast<juce::PixelARGB*> (line + x * pixels.pixelStride)->premultiply();
    }
    return picture;
}

// Red rises from left to right up to 255 and green from top to bottom up to 200, with slanted
// bands of green 240 as hard edges. The jmax calls keep a picture one pixel wide or high from
// dividing by zero.
juce::Image drawnPicture (int width, int height)
{
    juce::Image picture (juce::Image::RGB, width, height, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Bands are 5 pixels wide and repeat every 20: rows 0 to 2 have them at x 0 to 4 and
            // 20 to 24, rows 3 to 5 at x 15 to 19.
            const bool edge = ((x / 5) + (y / 3)) % 4 == 0;
            picture.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 255 / juce::jmax (1, width - 1)),
                                                    (juce::uint8) (edge ? 240 : y * 200 / juce::jmax (1, height - 1)),
                                                    (juce::uint8) ((x * y) % 256)));
        }
    return picture;
}

// Goes through JUCE's own encoder, while writeJpegWithLibjpeg reaches the settings that JUCE does
// not offer. A failed write gives an empty block.
juce::MemoryBlock writeJpeg (const juce::Image& picture, float quality)
{
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat format;
    format.setQuality (quality);
    if (! format.writeImageToStream (picture, out))
        return {};
    return out.getMemoryBlock();
}

namespace
{
struct WriterErrors
{
    // Must stay the first member: libjpeg knows only this part, and leaveWriter casts its address
    // back to the whole struct.
    jpeg_error_mgr functions;
    std::jmp_buf jumpBuffer;
};

// Stands in for libjpeg's default error exit, which ends the process. libjpeg does not expect this
// call to return, so it jumps to the setjmp in compress, which then returns false.
[[noreturn]] void leaveWriter (j_common_ptr info)
{
    std::longjmp (reinterpret_cast<WriterErrors*> (info->err)->jumpBuffer, 1);
}

/** A script of count scans for one component: its DC coefficients, then each of the 63 AC
    coefficients on its own from bit 10 (the highest libjpeg allows for 8-bit samples) down,
    one bit a scan. */
std::vector<jpeg_scan_info> manyScans (int count)
{
    // A count of 65 gives the DC scan, 63 scans of bit 10 and one that refines coefficient 1 from
    // bit 10 to bit 9. The script runs out at 1 + 11 * 63 = 694 scans, however many are asked for.
    // It names component 0 alone, so it suits a greyscale picture: libjpeg refuses a progressive
    // script that leaves out a component's DC.
    std::vector<jpeg_scan_info> scans;
    scans.push_back ({ 1, { 0, 0, 0, 0 }, 0, 0, 0, 0 });
    for (int bit = 10; bit >= 0 && (int) scans.size() < count; --bit)
        for (int k = 1; k <= 63 && (int) scans.size() < count; ++k)
            scans.push_back ({ 1, { 0, 0, 0, 0 }, k, k, bit == 10 ? 0 : bit + 1, bit });
    return scans;
}

// Runs the whole compression and returns false when libjpeg raises an error at any step. The
// caller owns everything passed in and cleans up after either result, as a jump out of libjpeg
// skips the rest of this function.
bool compress (jpeg_compress_struct& info, WriterErrors& errors, const juce::Image& picture, const JpegKind& kind,
               const std::vector<jpeg_scan_info>& scans, std::vector<JSAMPLE>& row, unsigned char*& buffer,
               unsigned long& size)
{
    // No object with a destructor lives in this frame, which libjpeg's errors jump back to.
    if (setjmp (errors.jumpBuffer) != 0)
        return false;

    jpeg_create_compress (&info);
    // With a null buffer libjpeg allocates the output itself and hands its address and size back
    // through these two variables.
    jpeg_mem_dest (&info, &buffer, &size);
    info.image_width = (JDIMENSION) picture.getWidth();
    info.image_height = (JDIMENSION) picture.getHeight();
    info.input_components = kind.greyscale ? 1 : 3;
    info.in_color_space = kind.greyscale ? JCS_GRAYSCALE : JCS_RGB;
    // Reads in_color_space, so that comes first. It also resets quality, sampling, scans and
    // coding, so the choices from kind have to follow it.
    jpeg_set_defaults (&info);
    jpeg_set_quality (&info, kind.quality, TRUE);
    if (kind.progressive)
        jpeg_simple_progression (&info);
    // Replaces the script that jpeg_simple_progression may have set. libjpeg keeps the pointer, so
    // scans must live until the compression ends.
    if (! scans.empty())
    {
        info.scan_info = scans.data();
        info.num_scans = (int) scans.size();
    }
    // By default libjpeg halves the colour components of an RGB picture both ways. Factors of 1
    // throughout keep them at full size.
    if (kind.noSubsampling)
        for (int c = 0; c < info.num_components; ++c)
            info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    info.restart_in_rows = kind.restartRows;
    // A libjpeg built without arithmetic coding raises an error when compression starts, and the
    // result is then false.
    info.arith_code = kind.arithmetic ? TRUE : FALSE;
    jpeg_start_compress (&info, TRUE);

    // libjpeg advances next_scanline itself as it accepts each row.
    while (info.next_scanline < info.image_height)
    {
        for (int x = 0; x < picture.getWidth(); ++x)
        {
            const auto colour = picture.getPixelAt (x, (int) info.next_scanline);
            if (kind.greyscale)
                row[(size_t) x] = colour.getGreen();
            else
            {
                row[(size_t) x * 3] = colour.getRed();
                row[(size_t) x * 3 + 1] = colour.getGreen();
                row[(size_t) x * 3 + 2] = colour.getBlue();
            }
        }
        JSAMPROW rows[] = { row.data() };
        jpeg_write_scanlines (&info, rows, 1);
    }
    jpeg_finish_compress (&info);
    return true;
}

// The write callback for giflib, with UserData being the block given to EGifOpen. giflib takes a
// return value other than length as a failed write.
int appendToBlock (GifFileType* gif, const GifByteType* data, int length)
{
    static_cast<juce::MemoryBlock*> (gif->UserData)->append (data, (size_t) length);
    return length;
}

// The shift sets tables apart: entry 1 is (37, 244, 3) with shift 0 and (54, 227, 37) with shift
// 17. giflib makes a table only for a count that is a power of two, and gives null otherwise. The
// caller frees the result.
ColorMapObject* makeColours (int count, int shift)
{
    std::vector<GifColorType> colours ((size_t) count);
    for (int i = 0; i < count; ++i)
        colours[(size_t) i] = { (GifByteType) ((i * 37 + shift) % 256), (GifByteType) (255 - (i * 11 + shift) % 256),
                                (GifByteType) ((i * 3 + shift * 2) % 256) };
    return GifMakeMapObject (count, colours.data());
}

// The index stays in 0 to colours - 1. Without noise, x 2, y 1 and 16 colours give (14 + 13 + 2) %
// 16 = 13 in frame 0 and 0 in frame 1, so the two frames differ. The noise hash uses unsigned
// numbers because its products are meant to wrap.
int colourIndex (const GifKind& kind, int frame, int x, int y)
{
    if (kind.noise)
    {
        auto hash = (juce::uint32) x * 73856093u ^ (juce::uint32) y * 19349663u ^ (juce::uint32) frame * 83492791u;
        hash ^= hash >> 13;
        hash *= 0x5bd1e995u;
        hash ^= hash >> 15;
        return (int) (hash % (juce::uint32) kind.colours);
    }
    return (x * 7 + y * 13 + (x * y) % 5 + frame * 3) % kind.colours;
}

// Writes one frame: its descriptor, its own colour table if wanted, then its lines. The screen
// description must be written before it.
bool putPicture (GifFileType* gif, const GifKind& kind, int frame)
{
    ColorMapObject* local = kind.localTable ? makeColours (kind.colours, 101 + frame) : nullptr;
    const bool ok = EGifPutImageDesc (gif, kind.screenMargin, kind.screenMargin, kind.width, kind.height,
                                      kind.interlaced, local) == GIF_OK;
    // giflib has copied the table into its own structures by now, and freeing null does nothing.
    GifFreeMapObject (local);
    if (! ok)
        return false;

    // giflib marks the picture as interlaced but writes lines in the order it gets them, so the
    // four passes are laid out here. A height of 10 gives rows 0, 8, then 4, then 2, 6, then 1, 3,
    // 5, 7, 9.
    std::vector<int> rows;
    if (kind.interlaced)
    {
        for (int y = 0; y < kind.height; y += 8) rows.push_back (y);
        for (int y = 4; y < kind.height; y += 8) rows.push_back (y);
        for (int y = 2; y < kind.height; y += 4) rows.push_back (y);
        for (int y = 1; y < kind.height; y += 2) rows.push_back (y);
    }
    else
    {
        for (int y = 0; y < kind.height; ++y) rows.push_back (y);
    }
    std::vector<GifPixelType> line ((size_t) kind.width);
    for (const int y : rows)
    {
        // Uses the row's place in the picture, not in the file, so interlaced and plain files
        // decode to the same pixels.
        for (int x = 0; x < kind.width; ++x)
            line[(size_t) x] = (GifPixelType) colourIndex (kind, frame, x, y);
        if (EGifPutLine (gif, line.data(), kind.width) != GIF_OK)
            return false;
    }
    return true;
}

// The write callback for libpng; the pointer is the block registered with png_set_write_fn.
void appendPngData (png_structp png, png_bytep data, png_size_t length)
{
    static_cast<juce::MemoryBlock*> (png_get_io_ptr (png))->append (data, length);
}
} // namespace

// Holds every object that compress uses, so that they outlast a jump out of libjpeg. Whatever was
// written before an error is dropped and the result is empty.
juce::MemoryBlock writeJpegWithLibjpeg (const juce::Image& picture, const JpegKind& kind)
{
    jpeg_compress_struct info {};
    WriterErrors errors {};
    // Has to be set before jpeg_create_compress, which can already raise an error. jpeg_std_error
    // fills in the default handlers, and only the exit is then replaced.
    info.err = jpeg_std_error (&errors.functions);
    errors.functions.error_exit = leaveWriter;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const auto scans = kind.progressiveScans > 0 ? manyScans (kind.progressiveScans) : std::vector<jpeg_scan_info>();
    // Room for three samples a pixel; a greyscale picture uses the first third.
    std::vector<JSAMPLE> row ((size_t) picture.getWidth() * 3);
    const bool ok = compress (info, errors, picture, kind, scans, row, buffer, size);
    jpeg_destroy_compress (&info);
    juce::MemoryBlock out;
    if (ok && buffer != nullptr)
        out.append (buffer, size);
    // The buffer came from libjpeg's malloc, hence free rather than delete.
    std::free (buffer);
    return out;
}

// Follows the order of a GIF file: version, screen and global table, transparency, then one or two
// frames. Any failed step leaves the result empty.
juce::MemoryBlock writeGif (const GifKind& kind)
{
    juce::MemoryBlock out;
    int error = 0;
    GifFileType* gif = EGifOpen (&out, appendToBlock, &error);
    if (gif == nullptr)
        return {};
    // The version goes out with the screen description, so it must be chosen before that.
    EGifSetGifVersion (gif, ! kind.gif87);

    // When frames carry their own tables the global one gets other colours, so a decoder that
    // picks the wrong table shows it.
    ColorMapObject* global = makeColours (kind.colours, kind.localTable ? 17 : 0);
    // The margin lies on all four sides: a picture 10 wide with a margin of 2 sits at 2 on a
    // screen 14 wide.
    bool ok = EGifPutScreenDesc (gif, kind.width + 2 * kind.screenMargin, kind.height + 2 * kind.screenMargin, 8, 0,
                                 global) == GIF_OK;
    GifFreeMapObject (global);

    // A negative index means no transparency. The extension applies to the picture that follows
    // it, so it is written before frame 0 and does not cover frame 1.
    if (ok && kind.transparent >= 0)
    {
        GraphicsControlBlock control { DISPOSAL_UNSPECIFIED, false, 0, kind.transparent };
        GifByteType extension[4];
        EGifGCBToExtension (&control, extension);
        ok = EGifPutExtension (gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK;
    }
    ok = ok && putPicture (gif, kind, 0);
    if (ok && kind.secondFrame)
        ok = putPicture (gif, kind, 1);
    // The close comes first in the condition because it must run even after a failure: it frees
    // giflib's structures, and on success it writes the file's end.
    if (EGifCloseFile (gif, &error) != GIF_OK || ! ok)
        return {};
    return out;
}

namespace
{
// GIF stores numbers low byte first: 300 becomes 0x2c, 0x01.
void writeShort (juce::MemoryOutputStream& out, int value)
{
    out.writeByte ((char) (value & 0xff));
    out.writeByte ((char) ((value >> 8) & 0xff));
}

/** The table's size as a descriptor's flags hold it (2 << n colours), and its colours. */
int tableSizeBits (int colours)
{
    // Rounds up: 16 colours give 3, and 5 give 2, which announces 8. writeTable writes just the
    // colours it is asked for, so the two agree only for powers of two from 2 to 256.
    int bits = 0;
    while ((2 << bits) < colours)
        ++bits;
    return bits;
}

void writeTable (juce::MemoryOutputStream& out, bool local, int colours)
{
    for (int i = 0; i < colours; ++i)
    {
        const auto colour = gifTableColour (local, i);
        out.writeByte ((char) colour.getRed());
        out.writeByte ((char) colour.getGreen());
        out.writeByte ((char) colour.getBlue());
    }
}

/** The codes as a decoder reads them, least significant bit first. */
std::vector<juce::uint8> packCodes (const std::vector<int>& codes, int codeSize)
{
    // Code widths must change exactly when a decoder changes them, so this keeps a decoder's count
    // of table entries. With codeSize 2 codes start 3 bits wide and the next free entry is 6; the
    // third index after a clear brings it to 8, so the fourth is written in 4 bits.
    const int clear = 1 << codeSize;
    int bits = codeSize + 1, nextEntry = clear + 2, sinceClear = 0;
    std::vector<juce::uint8> bytes;
    juce::uint32 buffer = 0;
    int buffered = 0;
    for (const int code : codes)
    {
        // At most 7 bits are left over from before and a code has at most 12, so 32 bits are
        // enough.
        buffer |= (juce::uint32) code << buffered;
        buffered += bits;
        for (; buffered >= 8; buffered -= 8, buffer >>= 8)
            bytes.push_back ((juce::uint8) buffer);

        // The clear code itself has gone out at the old width; only the codes after it start again
        // at the smallest.
        if (code == clear)
        {
            bits = codeSize + 1;
            nextEntry = clear + 2;
            // The first code after a clear adds no entry, as a decoder has no earlier string to
            // extend. At 4096 entries the table is full and the width stays at 12.
            sinceClear = 0;
        }
        else if (++sinceClear >= 2 && nextEntry < 4096 && ++nextEntry == (1 << bits) && bits < 12)
        {
            ++bits;
        }
    }
    // The last bits go out in a byte filled up with zeros.
    if (buffered > 0)
        bytes.push_back ((juce::uint8) buffer);
    return bytes;
}
} // namespace

// No channel is ever 0, so a table colour can be told from a pixel left at zero. Entry 0 is (1, 1,
// 1) in the global table and (98, 195, 37) in the local one.
juce::Colour gifTableColour (bool local, int index)
{
    const int shift = local ? 97 : 0;
    return juce::Colour ((juce::uint8) (1 + (index * 37 + shift) % 255), (juce::uint8) (1 + (index * 11 + 2 * shift) % 255),
                         (juce::uint8) (1 + (index * 71 + 3 * shift) % 255));
}

// Writes the codes as given, without checking them against the picture's size or the tables, so a
// file can hold too few, too many or invalid codes.
juce::MemoryBlock writeGifOfCodes (const GifCodes& gif)
{
    juce::MemoryOutputStream out;
    out.write ("GIF89a", 6);
    writeShort (out, gif.width);
    writeShort (out, gif.height);
    // The top bit announces a global table and the low three bits hold its size: 16 colours give
    // 0xf3.
    out.writeByte ((char) (gif.globalColours > 0 ? 0xf0 | tableSizeBits (gif.globalColours) : 0x70));
    out.writeByte (0); // background
    out.writeByte (0); // aspect ratio
    writeTable (out, false, gif.globalColours);

    // A graphic control extension: 4 bytes of content, the flag for transparency, no delay, the
    // index, and the empty block that ends it.
    if (gif.transparent >= 0)
    {
        const juce::uint8 control[] = { 0x21, 0xf9, 4, 1, 0, 0, (juce::uint8) gif.transparent, 0 };
        out.write (control, sizeof (control));
    }

    out.writeByte (',');
    writeShort (out, 0);
    writeShort (out, 0);
    writeShort (out, gif.width);
    writeShort (out, gif.height);
    // The interlace bit is only a flag here: the caller must supply the codes in the order of the
    // passes.
    out.writeByte ((char) ((gif.localColours > 0 ? 0x80 | tableSizeBits (gif.localColours) : 0) | (gif.interlaced ? 0x40 : 0)));
    writeTable (out, true, gif.localColours);

    out.writeByte ((char) gif.codeSize);
    const auto bytes = packCodes (gif.codes, gif.codeSize);
    // A length byte holds at most 255, so 600 bytes become blocks of 255, 255 and 90. The zero
    // after the loop ends the data.
    for (size_t at = 0; at < bytes.size(); at += 255)
    {
        const auto length = juce::jmin ((size_t) 255, bytes.size() - at);
        out.writeByte ((char) length);
        out.write (bytes.data() + at, length);
    }
    out.writeByte (0);
    out.writeByte (';');
    return out.getMemoryBlock();
}

// Sends each index as its own code, with a clear before every run of them. With codeSize 2 and run
// 2, the indices 1, 2, 3 become 4, 1, 2, 4, 3, 5. run must be above 0; a long one makes the codes
// wider, which packCodes follows.
std::vector<int> uncompressedGifCodes (const std::vector<int>& indices, int codeSize, int run)
{
    const int clear = 1 << codeSize;
    std::vector<int> codes;
    for (size_t i = 0; i < indices.size(); ++i)
    {
        if (i % (size_t) run == 0)
            codes.push_back (clear);
        codes.push_back (indices[i]);
    }
    codes.push_back (clear + 1);
    return codes;
}

// Greedy LZW: the current string grows while the table knows it, then its code is written and the
// longer string becomes a new entry. It also counts two special cases for the caller: codes that
// name the entry just added, and codes written once the table is full.
GifLzw compressGifCodes (const std::vector<int>& indices, int codeSize, int codesOnAFullTable)
{
    const int clear = 1 << codeSize;
    GifLzw lzw;
    std::map<std::pair<int, int>, int> table; // a string's code and a next index: the longer string's code
    int nextEntry = clear + 2, justAdded = -1, onThisFullTable = 0, string = -1;
    const auto write = [&] (int code)
    {
        // The decoder has not finished this entry when its code arrives and must derive it from
        // the previous string. Indices 1, 1, 1 with codeSize 2 give 4, 1, 6, 5, where 6 is such a
        // code.
        if (code == justAdded)
            ++lzw.codesNamingTheirOwnEntry;
        lzw.codes.push_back (code);
    };

    lzw.codes.push_back (clear);
    for (const int index : indices)
    {
        if (string < 0)
        {
            string = index;
            continue;
        }
        const auto found = table.find ({ string, index });
        if (found != table.end())
        {
            string = found->second;
            continue;
        }
        write (string);
        // Reset after the write that compares with it, so that no old entry counts once the table
        // has stopped growing.
        justAdded = -1;
        if (nextEntry < 4096)
        {
            table[{ string, index }] = nextEntry;
            justAdded = nextEntry++;
        }
        else
        {
            ++lzw.codesOnAFullTable;
            // The full table stays in use for this many codes before it is cleared. A large limit
            // means it is never cleared.
            if (++onThisFullTable >= codesOnAFullTable)
            {
                lzw.codes.push_back (clear);
                table.clear();
                nextEntry = clear + 2;
                onThisFullTable = 0;
            }
        }
        // The index that ended the last string begins the next, so none is lost.
        string = index;
    }
    // Writes the string still open at the end. With no indices at all, only the clear and end
    // codes come out.
    if (string >= 0)
        write (string);
    lzw.codes.push_back (clear + 1);
    return lzw;
}

juce::MemoryBlock writePngWithLibpng (const PngKind& kind)
{
    // 13 is no multiple of 8, 4 or 2, so packed rows end in a partly used byte: at 1 bit a pixel,
    // a row takes 2 bytes with 3 bits spare.
    constexpr int width = 13, height = 7;
    juce::MemoryBlock out;
    png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct (png);
    // libpng's default error handling jumps back here, and the result is then empty.
    if (setjmp (png_jmpbuf (png)) != 0)
    {
        png_destroy_write_struct (&png, &info);
        return {};
    }
    png_set_write_fn (png, &out, appendPngData, nullptr);
    png_set_IHDR (png, info, width, height, kind.bitDepth, kind.colourType,
                  kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                  PNG_FILTER_TYPE_DEFAULT);

    // Entry 0 is fully transparent and entry 15 opaque, as 15 * 17 = 255. The alphas are used only
    // when transparentEntry is set.
    png_color palette[16];
    png_byte paletteAlpha[16];
    for (int i = 0; i < 16; ++i)
    {
        palette[i] = { (png_byte) (i * 16), (png_byte) (255 - i * 16), (png_byte) (i * 7) };
        paletteAlpha[i] = (png_byte) (i * 17);
    }
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE (png, info, palette, 16);
    png_color_16 transparent {};
    transparent.gray = 1;
    transparent.red = 3;
    // A palette takes one alpha per entry. Grey and RGB pictures instead name a single transparent
    // colour: grey 1, or red 3 with green and blue 0.
    if (kind.transparentEntry)
        png_set_tRNS (png, info, kind.colourType == PNG_COLOR_TYPE_PALETTE ? paletteAlpha : nullptr,
                      kind.colourType == PNG_COLOR_TYPE_PALETTE ? 16 : 0, &transparent);
    png_color_8 significantBits { 5, 6, 5, 4, 3 };
    png_color_16 background { 2, 100, 150, 200, 120 };
    png_text comment {};
    comment.compression = PNG_TEXT_COMPRESSION_NONE;
    comment.key = const_cast<png_charp> ("Comment");
    comment.text = const_cast<png_charp> ("drawn by the tests");
    if (kind.chunksBeside)
    {
        // A gamma and primaries far from a display's, which a reader that applied them would show.
        png_set_gAMA (png, info, 0.8);
        png_set_cHRM (png, info, 0.3127, 0.329, 0.7, 0.3, 0.2, 0.7, 0.1, 0.05);
        png_set_sBIT (png, info, &significantBits);
        png_set_bKGD (png, info, &background);
        png_set_text (png, info, &comment, 1);
    }
    // Writes the header and the chunks set so far, so everything above has to be set before it.
    png_write_info (png, info);

    const int channels = png_get_channels (png, info);
    const int bytesPerSample = kind.bitDepth == 16 ? 2 : 1;
    // Palette pixels stop at 15 because the palette has 16 entries, even at 8 bits a pixel.
    // Palette pictures therefore need a depth of at least 4.
    const int maximum = kind.colourType == PNG_COLOR_TYPE_PALETTE ? 15 : (1 << kind.bitDepth) - 1;
    // The rows start at zero, which the packing below needs because it ORs values into shared
    // bytes.
    std::vector<std::vector<png_byte>> rows ((size_t) height, std::vector<png_byte> ((size_t) png_get_rowbytes (png, info)));
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
            {
                const int value = (x * 37 + y * 53 + c * 71) % (maximum + 1);
                if (kind.bitDepth < 8)
                {
                    // The leftmost pixel takes the highest bits: at depth 2, pixel 1 is shifted by
                    // 8 - 2 * 2 = 4. PNG allows depths below 8 only with one channel, so c is 0
                    // here.
                    const int perByte = 8 / kind.bitDepth;
                    const int shift = 8 - kind.bitDepth * (x % perByte + 1);
                    rows[(size_t) y][(size_t) (x / perByte)] |= (png_byte) (value << shift);
                }
                else
                {
                    auto* at = rows[(size_t) y].data() + (x * channels + c) * bytesPerSample;
                    // PNG keeps 16-bit samples high byte first.
                    if (bytesPerSample == 2)
                        at[0] = (png_byte) (value >> 8), at[1] = (png_byte) (value & 0xff);
                    else
                        at[0] = (png_byte) value;
                }
            }
    }
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back (row.data());
    // Takes whole rows and makes the Adam7 passes itself when the header asks for interlacing.
    png_write_image (png, pointers.data());
    png_write_end (png, info);
    png_destroy_write_struct (&png, &info);
    return out;
}

juce::MemoryBlock writeJucePng (const juce::Image& picture)
{
    juce::MemoryOutputStream out;
    if (! juce::PNGImageFormat().writeImageToStream (picture, out))
        return {};
    return out.getMemoryBlock();
}

namespace
{
void appendBigEndian (juce::MemoryOutputStream& out, juce::uint32 value)
{
    const juce::uint8 bytes[] = { (juce::uint8) (value >> 24), (juce::uint8) (value >> 16), (juce::uint8) (value >> 8),
                                  (juce::uint8) value };
    out.write (bytes, sizeof (bytes));
}
} // namespace

// Puts the chunk straight after the header chunk. A claimedLength other than 0 is written in place
// of the true length, while content and checksum stay those of the real content. type must have at
// least four characters.
juce::MemoryBlock withPngChunk (const juce::MemoryBlock& png, const char* type, const juce::MemoryBlock& content,
                                juce::uint32 claimedLength)
{
    // The signature (8 bytes), then the header chunk: length, "IHDR", 13 bytes, checksum.
    constexpr size_t afterHeader = 8 + 4 + 4 + 13 + 4;
    if (png.getSize() < afterHeader)
        return {};
    juce::MemoryOutputStream out;
    out.write (png.getData(), afterHeader);
    appendBigEndian (out, claimedLength != 0 ? claimedLength : (juce::uint32) content.getSize());
    out.write (type, 4);
    out.write (content.getData(), content.getSize());
    // A PNG checksum covers the type and the content but not the length, so a false length leaves
    // it matching the content.
    auto checksum = crc32 (0, reinterpret_cast<const Bytef*> (type), 4);
    checksum = crc32 (checksum, static_cast<const Bytef*> (content.getData()), (uInt) content.getSize());
    appendBigEndian (out, (juce::uint32) checksum);
    out.write (static_cast<const char*> (png.getData()) + afterHeader, png.getSize() - afterHeader);
    return out.getMemoryBlock();
}

// Inserts the segments after the two-byte start marker. Each adds 65537 bytes, the marker and the
// largest length its field can hold, so 16 of them add a little over 1 MiB.
juce::MemoryBlock withJpegAppSegments (const juce::MemoryBlock& jpeg, int count)
{
    if (jpeg.getSize() < 2)
        return {};
    juce::MemoryOutputStream out;
    out.write (jpeg.getData(), 2);
    const juce::MemoryBlock content (65533, true);
    for (int i = 0; i < count; ++i)
    {
        const juce::uint8 marker[] = { 0xff, 0xe1, 0xff, 0xff }; // APP1, its length (65535) counting itself
        out.write (marker, sizeof (marker));
        out.write (content.getData(), content.getSize());
    }
    out.write (static_cast<const char*> (jpeg.getData()) + 2, jpeg.getSize() - 2);
    return out.getMemoryBlock();
}

// Puts a comment of that many zero bytes before the first picture, after any extensions already
// there. It is cut into sub-blocks of at most 255 bytes, and 0 bytes give an empty comment.
juce::MemoryBlock withGifComment (const juce::MemoryBlock& gif, std::size_t bytes)
{
    const auto at = findGifPicture (gif);
    if (at == 0)
        return {};
    juce::MemoryOutputStream out;
    out.write (gif.getData(), at);
    const juce::uint8 extension[] = { 0x21, 0xfe };
    out.write (extension, sizeof (extension));
    const juce::MemoryBlock block (255, true);
    for (std::size_t left = bytes; left > 0;)
    {
        const auto n = (juce::uint8) std::min (left, (std::size_t) 255);
        out.writeByte ((char) n);
        out.write (block.getData(), n);
        left -= n;
    }
    out.writeByte (0);
    out.write (static_cast<const char*> (gif.getData()) + at, gif.getSize() - at);
    return out.getMemoryBlock();
}

juce::MemoryBlock zlibCompressed (const juce::MemoryBlock& data)
{
    // The largest size the output could need; compress2 then sets length to what it used, and the
    // block is cut to that.
    auto length = compressBound ((uLong) data.getSize());
    juce::MemoryBlock out (length);
    if (compress2 (static_cast<Bytef*> (out.getData()), &length, static_cast<const Bytef*> (data.getData()),
                   (uLong) data.getSize(), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    out.setSize (length);
    return out;
}

// Gives 260 bytes whatever length says: a 128-byte header, a tag count of 0 and 128 bytes of
// noise. length is only written into the size field, so a profile can claim more than it has.
juce::MemoryBlock iccProfileStart (juce::uint32 length)
{
    juce::MemoryBlock header (132 + 128, true);
    auto* bytes = static_cast<juce::uint8*> (header.getData());
    const auto put = [bytes] (size_t at, juce::uint32 value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + (size_t) i] = (juce::uint8) (value >> (24 - 8 * i));
    };
    put (0, length);
    bytes[8] = 2;             // version 2
    put (12, 0x6d6e7472);     // "mntr": a display
    put (16, 0x52474220);     // "RGB ": its colour space
    put (20, 0x58595a20);     // "XYZ ": the connection space
    put (36, 0x61637370);     // "acsp": the signature
    put (68, 0x0000f6d6);     // the D50 illuminant
    put (72, 0x00010000);
    put (76, 0x0000d32d);     // no tags: the count at 128 stays 0
    // A fixed seed, so the tail is the same on each call.
    juce::Random noise (132);
    for (size_t i = 132; i < header.getSize(); ++i)
        bytes[i] = (juce::uint8) noise.nextInt (256);
    return header;
}

juce::MemoryBlock cutTo (const juce::MemoryBlock& data, std::size_t length)
{
    return juce::MemoryBlock (data.getData(), juce::jmin (length, data.getSize()));
}

// Returns the offset of the first 0xFF followed by code, or -1. This is a plain byte search that
// does not step over segments, so the same pair inside an earlier segment's content would be found
// first.
int findJpegMarker (const juce::MemoryBlock& jpeg, int code)
{
    const auto* bytes = static_cast<const juce::uint8*> (jpeg.getData());
    for (size_t i = 0; i + 1 < jpeg.getSize(); ++i)
        if (bytes[i] == 0xff && bytes[i + 1] == code)
            return (int) i;
    return -1;
}

// Rewrites the size in the frame header and leaves the compressed data alone, so the two disagree.
// It looks for a baseline frame (0xc0), then a progressive one (0xc2), and gives an empty block
// when neither is there.
juce::MemoryBlock withJpegFrameSize (const juce::MemoryBlock& jpeg, int width, int height)
{
    juce::MemoryBlock out (jpeg);
    const int frame = findJpegMarker (jpeg, 0xc0) >= 0 ? findJpegMarker (jpeg, 0xc0) : findJpegMarker (jpeg, 0xc2);
    if (frame < 0)
        return {};
    // Marker, length (2), precision, height (2), width (2).
    auto* bytes = static_cast<juce::uint8*> (out.getData()) + frame;
    // High byte first, and height before width: 300 becomes 1, 44.
    bytes[5] = (juce::uint8) (height >> 8);
    bytes[6] = (juce::uint8) height;
    bytes[7] = (juce::uint8) (width >> 8);
    bytes[8] = (juce::uint8) width;
    return out;
}

// Rebuilds the first scan's header to name that many components and keeps the scan's data. Asking
// for 5 where the scan names 3 repeats them as 0, 1, 2, 0, 1.
juce::MemoryBlock withScanComponents (const juce::MemoryBlock& jpeg, int components)
{
    const int scan = findJpegMarker (jpeg, 0xda);
    if (scan < 0)
        return {};
    const auto* bytes = static_cast<const juce::uint8*> (jpeg.getData());
    const int length = (bytes[scan + 2] << 8) | bytes[scan + 3];
    const int named = bytes[scan + 4];

    juce::MemoryOutputStream out;
    out.write (bytes, (size_t) scan);
    // Two bytes of length, one of count, two for each component and three at the end: 4 components
    // give 14.
    const int newLength = 6 + 2 * components;
    const juce::uint8 header[] = { 0xff, 0xda, (juce::uint8) (newLength >> 8), (juce::uint8) newLength, (juce::uint8) components };
    out.write (header, sizeof (header));
    for (int c = 0; c < components; ++c)
    {
        // The components the frame has, over and over, with their own tables.
        const auto* original = bytes + scan + 5 + 2 * (c % named);
        out.write (original, 2);
    }
    out.write (bytes + scan + 2 + length - 3, 3); // spectral selection and approximation
    out.write (bytes + scan + 2 + length, jpeg.getSize() - (size_t) (scan + 2 + length));
    return out.getMemoryBlock();
}

// Writes 0xFF and a code at count random places, taking the codes in turn. The same seed picks the
// same places, and a later marker may land on an earlier one. codes must not be empty when count
// is above 0.
juce::MemoryBlock withMarkersOverwritten (const juce::MemoryBlock& jpeg, std::initializer_list<int> codes,
                                          int count, juce::int64 seed)
{
    juce::MemoryBlock out (jpeg);
    auto* bytes = static_cast<juce::uint8*> (out.getData());
    juce::Random random (seed);
    const std::vector<int> markers (codes);
    for (int i = 0; i < count; ++i)
    {
        // Spares the start marker and leaves room for the second byte: 100 bytes give places 2 to
        // 98. The data must be longer than 3 bytes.
        const auto at = (size_t) (2 + random.nextInt ((int) out.getSize() - 3));
        bytes[at] = 0xff;
        bytes[at + 1] = (juce::uint8) markers[(size_t) i % markers.size()];
    }
    return out;
}

// Returns the offset of the first block that is not an extension, which is the picture's
// descriptor in a well-formed file. At least 11 bytes are needed, as the screen's flags are read
// unchecked.
std::size_t findGifPicture (const juce::MemoryBlock& gif)
{
    const auto* bytes = static_cast<const juce::uint8*> (gif.getData());
    // The 6-byte signature and the 7-byte screen description. A global table of 16 colours adds
    // 48, giving 61.
    size_t at = 13;
    if ((bytes[10] & 0x80) != 0)
        at += 3u * (2u << (bytes[10] & 7));
    while (at < gif.getSize() && bytes[at] == '!')
    {
        at += 2; // introducer, label, then sub-blocks up to an empty one
        // Each sub-block is stepped over by its length byte, so zeros inside its content do not
        // end the walk.
        while (at < gif.getSize() && bytes[at] != 0)
            at += 1u + bytes[at];
        ++at;
    }
    return at;
}

// The descriptor is 10 bytes long with its flags last. The code size follows it, after the local
// colour table if there is one.
std::size_t findGifCodeSize (const juce::MemoryBlock& gif)
{
    const auto picture = findGifPicture (gif);
    const auto flags = static_cast<const juce::uint8*> (gif.getData())[picture + 9];
    return picture + 10 + ((flags & 0x80) != 0 ? 3u * (2u << (flags & 7)) : 0u);
}

// Changes the size in the picture's descriptor, low byte first. The screen's size and the codes
// stay as they were, so they no longer match it.
juce::MemoryBlock withGifPictureSize (const juce::MemoryBlock& gif, int width, int height)
{
    juce::MemoryBlock out (gif);
    auto* descriptor = static_cast<juce::uint8*> (out.getData()) + findGifPicture (gif);
    descriptor[5] = (juce::uint8) width;
    descriptor[6] = (juce::uint8) (width >> 8);
    descriptor[7] = (juce::uint8) height;
    descriptor[8] = (juce::uint8) (height >> 8);
    return out;
}

// Inserts the copies right behind the first scan, which makes copies + 1 scans in a row. With
// withoutData, a copy is just the scan's header with no compressed data after it.
juce::MemoryBlock withFirstScanRepeated (const juce::MemoryBlock& jpeg, int copies, bool withoutData)
{
    const int scan = findJpegMarker (jpeg, 0xda);
    if (scan < 0)
        return {};
    const auto* bytes = static_cast<const juce::uint8*> (jpeg.getData());
    const auto size = jpeg.getSize();
    const auto dataStart = (size_t) scan + 2 + (size_t) ((bytes[scan + 2] << 8) | bytes[scan + 3]);
    // The scan's data runs to the next marker: 0xFF followed by neither a stuffed 0 nor a restart.
    auto dataEnd = dataStart;
    while (dataEnd + 1 < size
           && ! (bytes[dataEnd] == 0xff && bytes[dataEnd + 1] != 0 && (bytes[dataEnd + 1] < 0xd0 || bytes[dataEnd + 1] > 0xd7)))
        ++dataEnd;
    // No marker follows the scan's data, so its end is unknown and the result is empty.
    if (dataEnd + 1 >= size)
        return {};

    juce::MemoryOutputStream out;
    out.write (bytes, dataEnd);
    for (int i = 0; i < copies; ++i)
        out.write (bytes + scan, (withoutData ? dataStart : dataEnd) - (size_t) scan);
    out.write (bytes + dataEnd, size - dataEnd);
    return out.getMemoryBlock();
}

// at must lie inside the data, as it is not checked.
juce::MemoryBlock withByte (const juce::MemoryBlock& data, std::size_t at, juce::uint8 value)
{
    juce::MemoryBlock out (data);
    static_cast<juce::uint8*> (out.getData())[at] = value;
    return out;
}

// XORs each byte with a value taken from its offset: 0x5a at 0, 0x77 at 1. A second call with the
// same range restores the data, and a range past the end is cut short there.
juce::MemoryBlock withBytesChanged (const juce::MemoryBlock& data, std::size_t at, std::size_t count)
{
    juce::MemoryBlock out (data);
    auto* bytes = static_cast<juce::uint8*> (out.getData());
    for (size_t i = at; i < juce::jmin (at + count, out.getSize()); ++i)
        bytes[i] ^= (juce::uint8) (0x5a + i * 29);
    return out;
}
}
