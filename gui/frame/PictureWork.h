#pragma once

#include "core/InputLimits.h"
#include <cstdint>

namespace calvet
{

/** The work that decoding pictures may do, counted rather than timed, and what it did. One
    skin's pictures share one, and so do the tiles of one page of sound packs: each picture
    draws from what is left, whether it gives an image or not, so whatever a skin or the packs
    hold, reading them costs at most the allowance (and one step of a decoder beyond it).

    A unit is about a nanosecond of one core of the machine the weights were measured on (see
    InputLimits.h): each kind of work is counted in what it costs at its worst, so bytes that
    take a decoder long (arithmetic-coded JPEG data) weigh more than bytes that are only copied.
    A decoder asks spend... at each step, before the step where it can, and gives up the picture
    as damaged once the allowance is spent. One object serves one thread. */
class PictureWork
{
public:
    explicit PictureWork (std::int64_t allowance = inputlimits::pictureWorkPerSkin) noexcept;

    /** What was counted, by kind: for tests and the benchmark. */
    struct Counts
    {
        std::int64_t bytesRead = 0;       // bytes a decoder took from the file
        std::int64_t jpegBytes = 0;       // of them, bytes a JPEG decoder decodes (counted again at its coding's weight)
        std::int64_t jpegBlocks = 0;      // blocks of coefficients a JPEG's scans decode, each once a scan
        std::int64_t inflatedBytes = 0;   // bytes of PNG rows inflated and unfiltered
        std::int64_t gifCodes = 0;        // LZW codes a GIF's data was read as
        std::int64_t pixels = 0;          // pixels made: colour conversion, writing them, scaling
        std::int64_t memoryBytes = 0;     // bytes of memory taken for a picture's pixels or coefficients
    };

    /** How a JPEG's data is coded: what decoding a byte of it costs differs tenfold. */
    enum class JpegCoding
    {
        huffman,
        progressiveHuffman,
        arithmetic
    };

    /** Each counts its kind and returns false once the work done passed the allowance. */
    bool spendBytesRead (std::int64_t bytes) noexcept;
    bool spendJpegBytes (std::int64_t bytes, JpegCoding coding) noexcept;
    bool spendJpegBlocks (std::int64_t blocks) noexcept;
    bool spendInflatedBytes (std::int64_t bytes) noexcept;
    bool spendGifCodes (std::int64_t codes) noexcept;
    bool spendPixels (std::int64_t pixels) noexcept;
    /** Memory taken, counted before it is taken: the system makes each page of it on first use. */
    bool spendMemory (std::int64_t bytes) noexcept;

    /** True once the work done passed the allowance. */
    bool isSpent() const noexcept { return spent > allowance; }
    /** The units left before the allowance is passed (0 once it is). */
    std::int64_t getLeft() const noexcept { return spent < allowance ? allowance - spent : 0; }
    std::int64_t getSpent() const noexcept { return spent; }
    const Counts& getCounts() const noexcept { return counts; }

private:
    bool spend (std::int64_t& count, std::int64_t amount, std::int64_t weight) noexcept;

    std::int64_t allowance, spent = 0;
    Counts counts;
};

} // namespace calvet
