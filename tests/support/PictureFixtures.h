#pragma once

// JPEG and GIF pictures made by this project's own code, intact and damaged in the ways that
// once ended the process in JUCE's readers. Used by the picture decoder's tests and by the fuzz
// seed writer.

#include <juce_graphics/juce_graphics.h>
#include <cstddef>

namespace vardextest
{
/** A picture of smooth gradients crossed by hard edges, every row and column different. */
juce::Image drawnPicture (int width, int height);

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

/** The data with one byte replaced. */
juce::MemoryBlock withByte (const juce::MemoryBlock& data, std::size_t at, juce::uint8 value);

/** The data with count bytes from at exclusive-or'ed with a pattern. */
juce::MemoryBlock withBytesChanged (const juce::MemoryBlock& data, std::size_t at, std::size_t count);
}
