#pragma once

// PNG, JPEG and GIF pictures made by this project's own code, intact and damaged in the ways
// that once ended the process in JUCE's readers or cost it minutes or gigabytes. Used by the
// picture decoder's tests and by the fuzz seed writer.

#include <juce_graphics/juce_graphics.h>
#include <cstddef>
#include <vector>

namespace vardextest
{
/** A picture of smooth gradients crossed by hard edges, every row and column different. */
juce::Image drawnPicture (int width, int height);

/** A picture of random pixels, the same for the same seed: what compresses worst. */
juce::Image noisePicture (int width, int height, juce::int64 seed, bool withAlpha = false);

/** The picture as JUCE's JPEG writer writes it (baseline, 2x2 chroma subsampling). */
juce::MemoryBlock writeJpeg (const juce::Image& picture, float quality);

/** JPEG kinds JUCE's writer does not make, written through the system's libjpeg. */
struct JpegKind
{
    bool greyscale = false;
    bool progressive = false; // libjpeg's own progressive script
    int progressiveScans = 0; // instead, a script of this many scans (greyscale only)
    bool noSubsampling = false;
    int restartRows = 0;
    bool arithmetic = false;
    int quality = 80;
};
juce::MemoryBlock writeJpegWithLibjpeg (const juce::Image& picture, const JpegKind& kind);

/** A GIF written through giflib's encoder: a picture of colour indices that vary with x and y
    (or noise, which fills the code table so that the encoder starts it over). */
struct GifKind
{
    const char* what;
    int width, height;
    int colours = 16;         // of the picture's table, a power of two from 2 to 256
    int transparent = -1;     // the index a graphic control extension names, or none
    bool interlaced = false;
    bool localTable = false;  // the picture's own table; the global one then holds other colours
    bool secondFrame = false; // a second, different picture after the first
    bool gif87 = false;       // no extension at all, "GIF87a"
    bool noise = false;
    int screenMargin = 0;     // the logical screen larger than the picture, which sits inside it
};
juce::MemoryBlock writeGif (const GifKind& kind);

/** A GIF whose first picture's LZW codes are given one by one instead of made by an encoder:
    packed at the widths a decoder reads them at (a bit wider each time its table reaches the
    next power of two, the code size's again after a clear code) into data blocks of 255
    bytes. Its colour tables have sizes of their own, whatever the code size, so the codes can
    name indices past them; entry i of each holds gifTableColour (local, i). */
struct GifCodes
{
    int width = 1, height = 1;
    int codeSize = 8;        // the data's minimum code size
    int globalColours = 256; // a power of two from 2 to 256, or 0 for no global table
    int localColours = 0;    // the picture's own table, or 0 for none
    int transparent = -1;    // the index a graphic control extension names, or none
    bool interlaced = false;
    std::vector<int> codes {}; // clear and end codes included
};
juce::MemoryBlock writeGifOfCodes (const GifCodes& gif);

/** An entry of a GifCodes picture's global or local table: never black. */
juce::Colour gifTableColour (bool local, int index);

/** Codes that leave the indices uncompressed, as some encoders write them: a clear code, then
    a code for each index, a clear code again after every run of them (before the table would
    need wider codes: 2^codeSize - 2 at most) and the end code. */
std::vector<int> uncompressedGifCodes (const std::vector<int>& indices, int codeSize, int run);

/** The indices LZW-compressed as an encoder does, except that a full table is kept, its codes
    12 bits wide and no entry added, for codesOnAFullTable codes before a clear code starts it
    over (the deferred clear some encoders write). Counted: the codes that name the entry the
    decoder adds as it reads them (a string, then the same string and its first index again),
    and the codes written while the table was full. */
struct GifLzw
{
    std::vector<int> codes;
    int codesNamingTheirOwnEntry = 0;
    int codesOnAFullTable = 0;
};
GifLzw compressGifCodes (const std::vector<int>& indices, int codeSize, int codesOnAFullTable);

/** PNG kinds JUCE's writer does not make, written through the system's libpng. */
struct PngKind
{
    const char* what;
    int colourType, bitDepth;      // libpng's PNG_COLOR_TYPE_... and bits a sample
    bool transparentEntry = false; // a tRNS chunk
    bool interlaced = false;
    bool chunksBeside = false;     // gAMA, cHRM, sBIT, bKGD and tEXt chunks, which draw nothing
};
/** A 13x7 picture of the kind: each channel a pattern of x and y. */
juce::MemoryBlock writePngWithLibpng (const PngKind& kind);

/** The picture as JUCE's PNG writer writes it: 8-bit RGBA when it has an alpha channel, else RGB. */
juce::MemoryBlock writeJucePng (const juce::Image& picture);

/** The PNG with a chunk of this type put after its header chunk, holding content, with the
    checksum of what it holds; its length field says claimedLength, or content's size when
    that is 0 (a claim past the end of the data is libpng's huge-chunk test files in small). */
juce::MemoryBlock withPngChunk (const juce::MemoryBlock& png, const char* type, const juce::MemoryBlock& content,
                                juce::uint32 claimedLength = 0);

/** The JPEG with count application segments (APP1, as cameras write their data) of the
    largest size a segment may have put after its start-of-image marker. */
juce::MemoryBlock withJpegAppSegments (const juce::MemoryBlock& jpeg, int count);

/** The GIF with a comment extension of this many bytes put before its first picture. */
juce::MemoryBlock withGifComment (const juce::MemoryBlock& gif, std::size_t bytes);

/** The bytes as a zlib stream, as zTXt, iTXt and iCCP chunks hold them. */
juce::MemoryBlock zlibCompressed (const juce::MemoryBlock& data);

/** The start of an RGB display profile claiming to be length bytes long: its 132-byte header,
    with no tags, which libpng checks before it takes that much memory for an iCCP chunk's
    profile, then 128 bytes of noise (libpng reads no iCCP chunk shorter than 92 bytes). */
juce::MemoryBlock iccProfileStart (juce::uint32 length);

// Damage.

/** The first length bytes. */
juce::MemoryBlock cutTo (const juce::MemoryBlock& data, std::size_t length);

/** Where the first marker 0xFF code sits in JPEG data (its 0xFF), or -1. */
int findJpegMarker (const juce::MemoryBlock& jpeg, int code);

/** The JPEG with its frame header claiming width x height pixels. */
juce::MemoryBlock withJpegFrameSize (const juce::MemoryBlock& jpeg, int width, int height);

/** The JPEG with its first start-of-scan header naming this many components (its length
    field agreeing), its entropy-coded data unchanged. */
juce::MemoryBlock withScanComponents (const juce::MemoryBlock& jpeg, int components);

/** The data with markers (0xFF then each code of codes in turn) written over it at count
    places after the start-of-image marker, picked by a random generator of this seed. */
juce::MemoryBlock withMarkersOverwritten (const juce::MemoryBlock& jpeg, std::initializer_list<int> codes,
                                          int count, juce::int64 seed);

/** Where the first picture's descriptor (its ',') sits in GIF data. */
std::size_t findGifPicture (const juce::MemoryBlock& gif);

/** Where the first picture's minimum code size byte sits, after its descriptor and any table. */
std::size_t findGifCodeSize (const juce::MemoryBlock& gif);

/** The GIF with its first picture's descriptor claiming width x height pixels. */
juce::MemoryBlock withGifPictureSize (const juce::MemoryBlock& gif, int width, int height);

/** The JPEG with copies more of its first scan put after it, each of its header only when
    withoutData (libjpeg then decodes every block of the scan from no data). */
juce::MemoryBlock withFirstScanRepeated (const juce::MemoryBlock& jpeg, int copies, bool withoutData);

/** The data with one byte replaced. */
juce::MemoryBlock withByte (const juce::MemoryBlock& data, std::size_t at, juce::uint8 value);

/** The data with count bytes from at exclusive-or'ed with a pattern. */
juce::MemoryBlock withBytesChanged (const juce::MemoryBlock& data, std::size_t at, std::size_t count);
}
