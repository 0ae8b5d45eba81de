#pragma once

#include <cstddef>
#include <cstdint>

/** Limits on what the plug-in reads from outside: state blobs a host restores, presets, settings
    files and the files of the content folder. Each one sits far above anything this project or a
    user writes, and exists so that a damaged or hostile file ends in its documented fallback
    instead of crashing, hanging or exhausting the host. Every limit lives here, once, with its
    reason. */
namespace calvet::inputlimits
{

// Text and XML documents.

/** Deepest element nesting read from any XML document (state blobs, presets, settings,
    patterns, instrument presets). JUCE's parser and every walk over its tree recurse once a
    level; tens of thousands of levels overflow the host's stack. This project writes a few
    levels at most (a state is two deep: the state and its children); parsing and writing
    256 levels takes under 100 KB of stack (measured in a release build), well inside the
    smallest thread stacks hosts use. */
constexpr int maxXmlNestingDepth = 256;

/** Largest settings-type text file read whole: "Settings.txt", "GUISize.txt",
    "Skin Settings.txt", the data-location file and the other product's settings. Each
    holds one element with a few attributes (well under a kilobyte). */
constexpr std::size_t maxSettingsFileBytes = 1u << 20; // 1 MiB

/** Largest preset-type document read whole: presets, instrument presets, sequencer
    patterns, modulation-envelope presets, and the state and MIDI files the command-line
    tools are given. The largest state this project can write holds two edited wavetables
    of 1024 full-precision frames (about 55 MB); a factory preset is a few tens of
    kilobytes. */
constexpr std::size_t maxDocumentFileBytes = 256u << 20; // 256 MiB

// Audio, wavetables, impulse responses and names.

/** Frames of an impulse response, both as read from its file and after resampling to the
    reverb's rate: two minutes at 192 kHz. Real responses last a few seconds; without the
    second bound a header rate of 1 Hz would stretch a short file into billions of samples,
    so a stretch beyond it is refused as a damaged header. */
constexpr std::int64_t longestImpulseResponseFrames = 192000 * 60 * 2;

/** Seconds of an impulse response the convolution reverb keeps, at its own rate: a longer
    one keeps its first 20 s. The largest halls and churches ring for under 10 s, so what is
    cut lies far below hearing in any real space. What a rack holds grows with the response's
    frames at the reverb's rate (the prepared response, the convolver's transformed
    partitions and their input history), and past 2^20 frames the convolver adds a background
    stage of 524,288-sample partitions costing some 70 MB more: 20 s at 44.1 or 48 kHz stays
    below it. A rack's response then costs at most about 28 MB at 48 kHz, 110 MB at 96 kHz
    and 160 MB at 192 kHz (where the built-in 6 s response already takes 95 MB), against
    100 MB for 30 s and 450 MB for the two minutes allowed above, at 48 kHz. */
constexpr double longestImpulseResponseSeconds = 20.0;

/** Frames a wavetable loads from its folder, the first ones in natural order of their names:
    four times the largest table this project makes (256 frames), and as many as a state keeps
    of edited frames. Each distinct frame holds about 0.8 MB of band-limited tables, so a
    folder of thousands of frames would otherwise take gigabytes. */
constexpr int maxWavetableFrames = 1024;

/** Pixels of a picture read from a skin or a sound pack: about fourteen times the largest the
    factory skin draws (its 2000x1200 background). A damaged or hostile header can claim a
    million by a million, which would take terabytes to decode. */
constexpr std::int64_t maxImagePixels = std::int64_t (1) << 25;

/** Decoded pixels that one skin holds in all (SkinImages::load: every picture of one
    resolution and its keyboard), whatever each picture's size within maxImagePixels: 128 MiB of
    pixels at four bytes each. The factory HD skin holds 5.8 million (126 pictures, its
    background 2000x1200), so a skin drawn at twice its scale each way (about 23 million) fits
    with room to spare; past it the pictures read last are missing. Without it, every picture of
    a skin may take maxImagePixels: 117 pictures of a 65 KB JPEG each would take 15 GB. */
constexpr std::int64_t maxSkinPixels = std::int64_t (1) << 25;

/** Pixels of one sound pack's tile picture: 1024x1024, some 37 times what the pack page
    draws (168x168 at its largest), so a picture made for the tile at any sensible size is
    taken, and a large photo dropped in as one is missing rather than held at full size. */
constexpr std::int64_t maxTilePixels = std::int64_t (1) << 20;

/** Decoded pixels of one page of tiles in all (the tiles of every pack, read in the page's
    order): 64 MiB of pixels, sixteen tiles at maxTilePixels, or some 590 drawn at their size;
    past it the tiles of the packs listed last are missing. */
constexpr std::int64_t maxTilePagePixels = std::int64_t (1) << 24;

/** Largest picture file decoded: far above the largest compressed picture of maxImagePixels
    pixels that a skin would ever ship. A file is read only as far as its decoder gets, each
    byte counted as work (pictureWorkPerByteRead). */
constexpr std::size_t maxImageFileBytes = 256u << 20; // 256 MiB

/** Bytes libpng may take at once for a PNG beside a row of its pixels: its own structures,
    zlib's inflate state (about 7 KiB) and 32 KiB window, and its 8 KiB buffer of compressed
    data. No chunk is read into memory whole but the ones that make the pixels (the header,
    PLTE and tRNS, each under a kilobyte), so a chunk claiming gigabytes takes nothing; the
    allocator libpng is given refuses anything larger than this plus one row of the widest
    pixels (8 bytes each, 16-bit RGBA). */
constexpr std::size_t pngWorkingBytes = 64u << 10; // 64 KiB

/** Scans of a progressive or multi-scan JPEG picture. Encoders write about ten (libjpeg's
    progressive script: 10 for colour pictures, 6 for grey), and libjpeg-turbo's own TurboJPEG
    interface stops at the same 500. The budget of passes below bounds the work the scans do;
    this bounds what each scan costs besides its blocks (its header, its tables made again),
    which for a small picture would otherwise allow tens of thousands of scans. */
constexpr int maxJpegScans = 500;

/** Passes over a JPEG picture's blocks that its scans may make in all: each scan decodes
    every block of the components it covers, whatever few bytes it holds, so the work of a
    decode is counted in blocks decoded and bounded by the size of the picture, not of the
    file. A picture's blocks are those of all its components (libjpeg's coefficient buffer);
    libjpeg's progressive script makes 6 passes over a grey picture, 4.7 over a colour one
    without subsampling and 5.3 with 2x2 chroma subsampling, mozjpeg's tuned scripts at most
    about 7, and a script that codes each coefficient in a scan of its own (the DC and the 63
    AC coefficients) 64. A scan that decodes a band again is damage (the decoder refuses it),
    so a picture's scans can make at most about 900 passes; a scan that would take the decode
    past this many is refused as damage before any of its blocks is decoded. The work it costs
    is bounded besides by the work a skin or a page of tiles may spend (pictureWorkPerSkin). */
constexpr int maxJpegPassesPerBlock = 128;

/** The least budget of block passes, for small pictures: a picture of a few blocks may have
    up to maxJpegScans scans, as before (500 scans of a 16x16 grey picture are 2,000 block
    passes). 65,536 block passes take at most tens of milliseconds. */
constexpr std::int64_t minJpegBlockPasses = std::int64_t (1) << 16;

// The work of decoding pictures (calvet::PictureWork). Each picture's work is bounded by its
// size, but a skin has 126 pictures and a page of tiles as many as there are packs, each of
// which may fail only after costly work, and a file's bytes are work too (a decoder takes each
// of them). So the work is counted, in units of about a nanosecond of one core, each kind at
// what it costs at its worst as bench-pictures measured it on a 2-core x86-64 build machine
// (every kind there costs 0.85 ns a unit or less: noise, flat pictures, many scans, pictures
// larger than the caches), and a skin or a page may spend only so much.

/** A byte taken from the file: read, copied, and for a PNG checked (its chunks' checksums). */
constexpr std::int64_t pictureWorkPerByteRead = 1;
/** A byte of a JPEG's data again, decoded: sequential Huffman-coded data (at its worst 8 ns a
    byte, noise at full quality), progressive (three times slower: each scan reads coefficients
    bit by bit) and arithmetic-coded (over 100 ns a byte). */
constexpr std::int64_t pictureWorkPerHuffmanJpegByte = 10;
constexpr std::int64_t pictureWorkPerProgressiveJpegByte = 20;
constexpr std::int64_t pictureWorkPerArithmeticJpegByte = 160;
/** A block of a JPEG's coefficients that a scan passes over, however few bytes it holds (a
    pass over a picture larger than the caches costs most: 12 to 16 ns a block). */
constexpr std::int64_t pictureWorkPerJpegBlock = 24;
/** A byte of a PNG's rows inflated and unfiltered. */
constexpr std::int64_t pictureWorkPerInflatedByte = 3;
/** An LZW code of a GIF's data. */
constexpr std::int64_t pictureWorkPerGifCode = 4;
/** A pixel made: colours converted or looked up, written into the image, premultiplied, or
    read again to scale a tile down. */
constexpr std::int64_t pictureWorkPerPixel = 8;
/** A byte of memory taken for a picture: its image, and the coefficients of every block that a
    JPEG of several scans keeps until its last scan (128 bytes a block). The system makes each
    page of it on its first use, which in a virtual machine costs some 10 us a page. */
constexpr std::int64_t pictureWorkPerByteOfMemory = 3;

/** The work one skin's pictures may take in all (SkinImages::load), and one page of sound-pack
    tiles (the page's build or refresh): about 1.3 s of one core at the worst, so the editor,
    which builds both when it opens, takes at most some 3 s more whatever the skin and the packs
    hold. An intact skin takes a small part of it: the factory skin (126 PNG pictures, 5.8
    million pixels) some 185 million units, a photo of 2000x1200 as a background 56 million, a
    skin drawn at twice the factory skin's size each way some 750 million, a progressive JPEG of
    4096x4096 grey pixels in 64 scans (every coefficient in a scan of its own) 800 million, a
    phone's 4032x3024 photo as a tile (decoded at a quarter of its size) 90 million. */
constexpr std::int64_t pictureWorkPerSkin = 1500000000;
constexpr std::int64_t pictureWorkPerTilePage = 1500000000;
/** The work of a picture decoded on its own (a single picture read outside a skin or a page). */
constexpr std::int64_t pictureWorkPerPicture = pictureWorkPerSkin;

/** Clear codes a GIF picture's data may hold, for each of its pixels, and in all beyond them.
    A clear code starts the decoder's code table over and gives no pixel, so data of nothing
    but clear codes would keep a decoder busy for as long as the file is long (giflib's own
    decoder spends half an hour on a 1x1 picture of 256 MiB). Encoders clear when their table
    fills, every few thousand codes; those that write pictures uncompressed clear as often as
    every other pixel of a two-colour picture. Twice a pixel, and 64 more, leaves room beyond
    the most an encoder needs (one before every pixel), also for the smallest pictures. */
constexpr std::int64_t maxGifClearCodesPerPixel = 2;
constexpr std::int64_t extraGifClearCodes = 64;

/** Characters of a name from a file or a state (a sample, preset, skin, impulse response or
    wavetable name) that the editor lays out and paints: more than any file system allows in
    a file name, so every real name shows whole. A name of megabytes would otherwise take
    gigabytes and seconds to lay out at every paint. */
constexpr int maxDisplayNameCharacters = 256;

} // namespace calvet::inputlimits
