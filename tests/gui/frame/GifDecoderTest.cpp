// A GIF's codes are expanded by the decoder itself, so that what a picture costs follows its
// pixels rather than its file: these cases write the codes one by one, in the ways encoders
// write them and in the ways that once kept the decoder busy for minutes, and count the codes
// the decoder read.
#include <gtest/gtest.h>
#include "core/InputLimits.h"
#include "gui/frame/GifDecoder.h"
#include "support/PictureFixtures.h"
#include "support/SamePixels.h"
#include <vector>

namespace GifDecoderTests
{
namespace
{
// JUCE's GIF reader, the reference, stops UndefinedBehaviorSanitizer (see PictureDecoderTest).
#if defined (__has_feature)
 #if __has_feature (undefined_behavior_sanitizer)
  #define VARDEX_GIF_TESTS_UNDER_UBSAN 1
 #endif
#endif
#ifndef VARDEX_GIF_TESTS_UNDER_UBSAN
 #define VARDEX_GIF_TESTS_UNDER_UBSAN 0
#endif
constexpr bool juceGifReaderUsable = ! VARDEX_GIF_TESTS_UNDER_UBSAN;
#undef VARDEX_GIF_TESTS_UNDER_UBSAN

/** The clear codes a picture of this many pixels may hold. */
constexpr juce::int64 clearCodeBudget (juce::int64 pixels)
{
    return pixels * calvet::inputlimits::maxGifClearCodesPerPixel + calvet::inputlimits::extraGifClearCodes;
}

/** Colour indices of a picture: smooth steps, flat runs that repeat strings (so that codes name
    the entry they themselves add) and rows of noise (so that the code table fills). */
std::vector<int> pictureIndices (int width, int height, int colours)
{
    std::vector<int> indices;
    juce::Random random (width * 1000 + height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            switch (y % 4)
            {
                case 0:  indices.push_back ((x + y) % colours); break;
                case 1:  indices.push_back ((y / 4 + (x >= width / 2 ? 1 : 0)) % colours); break;
                default: indices.push_back (random.nextInt (colours)); break;
            }
        }
    return indices;
}

/** What a GifCodes picture shows: its tables' colours (the local one's over the global one's
    first entries), the transparent index and every index past both tables transparent black,
    or black in a picture without transparency. Rows in the order the data holds them. */
juce::Image expectedPicture (const vardextest::GifCodes& gif, const std::vector<int>& indices)
{
    const bool alpha = gif.transparent >= 0;
    juce::Image picture (alpha ? juce::Image::ARGB : juce::Image::RGB, gif.width, gif.height, true);
    std::vector<int> rows;
    if (gif.interlaced)
    {
        const int starts[] = { 0, 4, 2, 1 }, steps[] = { 8, 8, 4, 2 };
        for (int pass = 0; pass < 4; ++pass)
            for (int y = starts[pass]; y < gif.height; y += steps[pass])
                rows.push_back (y);
    }
    else
    {
        for (int y = 0; y < gif.height; ++y)
            rows.push_back (y);
    }
    for (size_t row = 0; row < rows.size(); ++row)
        for (int x = 0; x < gif.width; ++x)
        {
            const int index = indices[row * (size_t) gif.width + (size_t) x];
            auto colour = alpha ? juce::Colours::transparentBlack : juce::Colours::black;
            if (index == gif.transparent)
                colour = juce::Colours::transparentBlack;
            else if (index < gif.localColours)
                colour = vardextest::gifTableColour (true, index);
            else if (index < gif.globalColours)
                colour = vardextest::gifTableColour (false, index);
            picture.setPixelAt (x, rows[row], colour);
        }
    return picture;
}

juce::Image decode (const juce::MemoryBlock& data, calvet::GifDecodeCost* cost = nullptr)
{
    return calvet::decodeGif (data.getData(), data.getSize(), calvet::inputlimits::maxImagePixels, nullptr, cost);
}

// 8-bit codes, 9 bits wide after each clear code: 3000 clear codes take about 3.4 KB.
constexpr int clear = 256, end = 257, manyClearCodes = 3000;

std::vector<int> clearCodes (int count)
{
    return std::vector<int> ((size_t) count, clear);
}

std::vector<int> join (std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> codes;
    for (const auto& part : parts)
        codes.insert (codes.end(), part.begin(), part.end());
    return codes;
}

/** Fills the stack below the caller with a pattern, so that a table entry the decoder read
    without setting it would read the pattern rather than, by chance, zeros. */
[[gnu::noinline]] void dirtyTheStack()
{
    volatile juce::uint8 below[1 << 16];
    for (auto& byte : below)
        byte = 0x5a;
}
} // namespace

// Encoders start the code table over when it fills, at once or some codes later (keeping
// 12-bit codes meanwhile); those that write pictures uncompressed start it over before its codes
// would widen, as often as every second pixel of a two-colour picture. All of them draw.
TEST (GifDecoder, EveryWayEncodersWriteCodesGivesThePixelsJuceGives)
{
    using vardextest::GifCodes;
    struct Row
    {
        const char* what;
        GifCodes gif;
        std::vector<int> indices;
    };
    std::vector<Row> rows;
    const auto add = [&] (const char* what, GifCodes gif, std::vector<int> indices, std::vector<int> codes)
    {
        gif.codes = std::move (codes);
        rows.push_back ({ what, std::move (gif), std::move (indices) });
    };

    const auto twoColours = pictureIndices (23, 17, 2);
    add ("2 colours uncompressed: a clear code every 2 pixels", { 23, 17, 2, 2 }, twoColours,
         vardextest::uncompressedGifCodes (twoColours, 2, 2));
    const auto everyPixel = pictureIndices (9, 7, 2);
    add ("2 colours, a clear code before every pixel", { 9, 7, 2, 2 }, everyPixel,
         vardextest::uncompressedGifCodes (everyPixel, 2, 1));
    const auto sixteen = pictureIndices (19, 11, 16);
    add ("16 colours uncompressed, a transparent one, interlaced", { 19, 11, 4, 16, 0, 7, true }, sixteen,
         vardextest::uncompressedGifCodes (sixteen, 4, 14));
    const auto full = pictureIndices (40, 30, 256);
    add ("256 colours uncompressed: a clear code every 254 pixels", { 40, 30, 8, 256 }, full,
         vardextest::uncompressedGifCodes (full, 8, 254));
    auto noFirstClear = vardextest::uncompressedGifCodes (full, 8, 254);
    noFirstClear.erase (noFirstClear.begin());
    add ("256 colours uncompressed, no clear code before the first", { 40, 30, 8, 256 }, full, noFirstClear);

    const auto large = pictureIndices (128, 96, 256);
    const auto deferred = vardextest::compressGifCodes (large, 8, 700);
    ASSERT_GE (deferred.codesOnAFullTable, 700);
    ASSERT_GT (deferred.codesNamingTheirOwnEntry, 10);
    add ("256 colours compressed, the table kept full for 700 codes before each clear code", { 128, 96, 8, 256 }, large,
         deferred.codes);
    const auto runs = pictureIndices (64, 48, 2);
    const auto twoCompressed = vardextest::compressGifCodes (runs, 2, 0);
    ASSERT_GT (twoCompressed.codesNamingTheirOwnEntry, 10);
    add ("2 colours compressed, long runs", { 64, 48, 2, 2, 0, 1 }, runs, twoCompressed.codes);

    for (const auto& row : rows)
    {
        const auto data = vardextest::writeGifOfCodes (row.gif);
        const auto decoded = decode (data);
        vardextest::expectSamePixels (decoded, expectedPicture (row.gif, row.indices), row.what);
        if (juceGifReaderUsable)
            vardextest::expectSamePixels (decoded, juce::ImageFileFormat::loadFrom (data.getData(), data.getSize()), row.what);
    }
}

// A clear code gives no pixel, so data of clear codes is read only up to a budget tied to the
// picture's pixels, and nothing after the last pixel is read as codes: a 1x1 picture of
// megabytes costs what a 1x1 picture costs. Each case counts the codes read.
TEST (GifDecoder, ClearCodesCostCodesInProportionToThePictureNotTheFile)
{
    const auto atTheBudget = (int) clearCodeBudget (1);
    const auto onePixelEach = [&] (int count, int clearCodesBefore)
    {
        std::vector<int> codes;
        for (int i = 0; i < count; ++i)
        {
            codes.insert (codes.end(), (size_t) clearCodesBefore, clear);
            codes.push_back (i % 200);
        }
        return codes;
    };

    struct Row
    {
        const char* what;
        int width, height;
        std::vector<int> codes;
        bool draws;
        juce::int64 codesRead; // exactly, or at most when the picture does not draw
    };
    const Row rows[] = {
        { "1x1, nothing but clear codes", 1, 1, join ({ clearCodes (manyClearCodes), { end } }), false,
          clearCodeBudget (1) + 1 },
        { "1x1, its pixel, then clear codes to the data's end", 1, 1, join ({ { clear, 5 }, clearCodes (manyClearCodes), { end } }),
          true, 2 },
        { "1x1, clear codes up to the budget, then its pixel", 1, 1, join ({ clearCodes (atTheBudget), { 9, end } }), true,
          atTheBudget + 1 },
        { "1x1, one clear code past the budget, then its pixel", 1, 1, join ({ clearCodes (atTheBudget + 1), { 9, end } }), false,
          atTheBudget + 1 },
        { "8x8, a clear code before every pixel", 8, 8, join ({ onePixelEach (64, 1), { end } }), true, 128 },
        { "8x8, 50 clear codes before every pixel", 8, 8, join ({ onePixelEach (64, 50), { end } }), false,
          clearCodeBudget (64) + 64 },
        { "30x1, 3000 clear codes between its two halves", 30, 1,
          join ({ onePixelEach (15, 1), clearCodes (manyClearCodes), onePixelEach (15, 0), { end } }), false,
          clearCodeBudget (30) + 30 },
    };
    for (const auto& row : rows)
    {
        vardextest::GifCodes gif;
        gif.width = row.width;
        gif.height = row.height;
        gif.codes = row.codes;
        const auto data = vardextest::writeGifOfCodes (gif);
        ASSERT_LT (data.getSize(), 8000u) << row.what;
        calvet::GifDecodeCost cost;
        const auto decoded = decode (data, &cost);
        EXPECT_EQ (decoded.isValid(), row.draws) << row.what;
        if (row.draws)
            EXPECT_EQ (cost.codes, row.codesRead) << row.what;
        else
            EXPECT_LE (cost.codes, row.codesRead) << row.what;
        EXPECT_LE (cost.clearCodes, clearCodeBudget (row.width * row.height) + 1) << row.what;
    }
}

// The palette holds every index a pixel can name: one past the file's colour tables reads
// transparent black (black without transparency), never what lies after the tables in memory.
TEST (GifDecoder, IndicesPastTheColourTablesReadTransparentBlack)
{
    std::vector<int> everyIndex;
    for (int i = 0; i < 256; ++i)
        everyIndex.push_back (i);
    struct Row
    {
        const char* what;
        int globalColours, localColours, transparent;
    };
    const Row rows[] = {
        { "a global table of 4", 4, 0, -1 },
        { "a global table of 2, transparent", 2, 0, 1 },
        { "a global table of 8, a local one of 2", 8, 2, -1 },
        { "a global table of 2, a local one of 16, transparent", 2, 16, 5 },
        { "no global table, a local one of 4, transparent", 0, 4, 2 },
        { "no table at all", 0, 0, -1 },
    };
    for (const auto& row : rows)
    {
        vardextest::GifCodes gif { 16, 16, 8, row.globalColours, row.localColours, row.transparent };
        gif.codes = vardextest::uncompressedGifCodes (everyIndex, 8, 254);
        const auto data = vardextest::writeGifOfCodes (gif);
        dirtyTheStack();
        const auto decoded = decode (data);
        vardextest::expectSamePixels (decoded, expectedPicture (gif, everyIndex), row.what);
        EXPECT_EQ (decoded.hasAlphaChannel(), row.transparent >= 0) << row.what;
    }
}
} // namespace GifDecoderTests
