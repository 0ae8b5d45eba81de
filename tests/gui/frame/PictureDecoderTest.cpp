// Every picture read from a skin or a sound pack is decoded by what its bytes are: an intact
// JPEG or GIF gives the pixels JUCE's reader gives; damaged data gives no picture where JUCE's
// readers, on the system's libjpeg and on their own GIF decoder, end the process; and no
// picture costs more memory or work than its size calls for, whatever its data claims.
#include <gtest/gtest.h>
#include "core/InputLimits.h"
#include "gui/frame/JpegDecoder.h"
#include "gui/frame/PictureDecoder.h"
#include "gui/frame/SkinImages.h"
#include "support/AllocationCounter.h"
#include "support/PictureFixtures.h"
#include "support/SamePixels.h"
#include "support/TestEnvironment.h"
#include <sys/wait.h>
#include <unistd.h>
#include <limits>
#include <vector>

namespace PictureDecoderTests
{
namespace
{
// JUCE's GIF reader reads its code buffer at index -2 before the first code of every GIF (inside
// its own object, so a plain build reads a few bytes of it and goes on), and UndefinedBehavior-
// Sanitizer stops the program there: sanitized builds cannot use it as the reference.
#if defined (__has_feature)
 #if __has_feature (undefined_behavior_sanitizer)
  #define VARDEX_PICTURE_TESTS_UNDER_UBSAN 1
 #endif
#endif
#ifndef VARDEX_PICTURE_TESTS_UNDER_UBSAN
 #define VARDEX_PICTURE_TESTS_UNDER_UBSAN 0
#endif
constexpr bool juceGifReaderUsable = ! VARDEX_PICTURE_TESTS_UNDER_UBSAN;
#undef VARDEX_PICTURE_TESTS_UNDER_UBSAN

juce::Image juceReads (const juce::MemoryBlock& data)
{
    return juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
}

struct Damaged
{
    juce::String what;
    juce::MemoryBlock data;
    bool mayDecode = false; // the damage may leave a picture (of any pixels)
    std::size_t largestAllocation = std::numeric_limits<std::size_t>::max();
    std::size_t allocationInAll = std::numeric_limits<std::size_t>::max();
};

enum ChildExit
{
    noPicture = 0,
    aPicture = 1,
    aPictureOverTheLimit = 2,
    tookTooMuchMemory = 3,
    tookTooMuchMemoryInAll = 4
};

/** Decodes the data in a child process, so that a decoder that ends the process fails this
    case alone; returns the child's wait status. */
int decodeInAChild (const Damaged& row)
{
    const pid_t child = fork();
    if (child == 0)
    {
        int code = noPicture;
        {
            vardextest::AllocationCounter counter;
            const auto image = calvet::decodePicture (row.data.getData(), row.data.getSize());
            if (image.isValid())
                code = (juce::int64) image.getWidth() * image.getHeight() <= calvet::inputlimits::maxImagePixels
                           ? aPicture : aPictureOverTheLimit;
            if (counter.totalBytes() > row.allocationInAll)
                code = tookTooMuchMemoryInAll;
            if (counter.largestBytes() > row.largestAllocation)
                code = tookTooMuchMemory;
        }
        _exit (code);
    }
    int status = 0;
    if (child < 0 || waitpid (child, &status, 0) != child)
        return -1;
    return status;
}
} // namespace

TEST (PictureDecoder, IntactJpegsGiveThePixelsJuceGives)
{
    struct Kind
    {
        const char* what;
        juce::MemoryBlock data;
    };
    const Kind kinds[] = {
        { "JUCE's writer, 64x48", vardextest::writeJpeg (vardextest::drawnPicture (64, 48), 0.85f) },
        { "JUCE's writer, 13x7 at low quality", vardextest::writeJpeg (vardextest::drawnPicture (13, 7), 0.3f) },
        { "JUCE's writer, 37x29 at full quality", vardextest::writeJpeg (vardextest::drawnPicture (37, 29), 1.0f) },
        { "grey", vardextest::writeJpegWithLibjpeg (vardextest::drawnPicture (21, 19), { true }) },
        { "progressive", vardextest::writeJpegWithLibjpeg (vardextest::drawnPicture (40, 24), { false, true }) },
        { "no subsampling, a restart every row",
          vardextest::writeJpegWithLibjpeg (vardextest::drawnPicture (33, 17), { false, false, 0, true, 1 }) },
        { "arithmetic coding",
          vardextest::writeJpegWithLibjpeg (vardextest::drawnPicture (30, 20), { false, false, 0, false, 0, true }) },
    };
    for (const auto& kind : kinds)
    {
        ASSERT_GT (kind.data.getSize(), 100u) << kind.what;
        vardextest::expectSamePixels (calvet::decodePicture (kind.data.getData(), kind.data.getSize()), juceReads (kind.data), kind.what);
    }
}

TEST (PictureDecoder, IntactGifsGiveThePixelsJuceGives)
{
    if (! juceGifReaderUsable)
        GTEST_SKIP() << "JUCE's GIF reader, the reference, cannot run under UndefinedBehaviorSanitizer";
    const vardextest::GifKind kinds[] = {
        { "16 colours", 13, 7 },
        { "2 colours, the smallest code size", 9, 5, 2 },
        { "256 colours of noise: the code table fills and starts over", 97, 61, 256, -1, false, false, false, false, true },
        { "a transparent colour", 20, 11, 16, 3 },
        { "interlaced, 13 rows", 17, 13, 16, -1, true },
        { "interlaced, 3 rows, a transparent colour", 8, 3, 4, 0, true },
        { "a local colour table", 15, 9, 32, -1, false, true },
        { "two frames: the first is drawn", 12, 10, 16, -1, false, false, true },
        { "GIF87a", 10, 6, 8, -1, false, false, false, true },
        { "a picture inside a larger screen", 11, 7, 16, -1, false, false, false, false, false, 5 },
    };
    for (const auto& kind : kinds)
    {
        const auto data = vardextest::writeGif (kind);
        ASSERT_GT (data.getSize(), 20u) << kind.what;
        const auto decoded = calvet::decodePicture (data.getData(), data.getSize());
        vardextest::expectSamePixels (decoded, juceReads (data), kind.what);
        EXPECT_EQ (decoded.getBounds(), juce::Rectangle<int> (kind.width, kind.height)) << kind.what;
        EXPECT_EQ (decoded.hasAlphaChannel(), kind.transparent >= 0) << kind.what;
    }
}

// Each scan of a progressive JPEG passes over the whole picture again: past the limit, a
// picture JUCE's reader would spend its time on is refused.
TEST (PictureDecoder, AProgressiveJpegOfMoreScansThanTheLimitIsRefused)
{
    const auto picture = vardextest::drawnPicture (16, 16);
    vardextest::JpegKind kind;
    kind.greyscale = true;
    kind.progressiveScans = calvet::inputlimits::maxJpegScans;
    const auto atTheLimit = vardextest::writeJpegWithLibjpeg (picture, kind);
    kind.progressiveScans = calvet::inputlimits::maxJpegScans + 1;
    const auto pastIt = vardextest::writeJpegWithLibjpeg (picture, kind);
    ASSERT_GT (pastIt.getSize(), atTheLimit.getSize());

    vardextest::expectSamePixels (calvet::decodePicture (atTheLimit.getData(), atTheLimit.getSize()), juceReads (atTheLimit),
                      "at the limit");
    ASSERT_TRUE (juceReads (pastIt).isValid());
    EXPECT_FALSE (calvet::decodePicture (pastIt.getData(), pastIt.getSize()).isValid());
}

// A JPEG's scans are weighed before they are decoded: each decodes every block of the
// components it covers, so a scan that would take the decode past its budget of passes over
// the picture's blocks is refused before any of its blocks is decoded. The budgets here are
// lowered to the passes libjpeg's own scripts make, on small pictures.
TEST (PictureDecoder, AJpegsScansDecodeNoMoreBlocksThanItsBudgetOfPasses)
{
    using namespace vardextest;
    const auto colour = drawnPicture (48, 32); // 2x2 chroma subsampling: 24 + 6 + 6 blocks
    const auto grey = drawnPicture (32, 32);   // 16 blocks
    JpegKind progressive;
    progressive.progressive = true;
    JpegKind greyProgressive = progressive;
    greyProgressive.greyscale = true;
    const auto colourScript = writeJpegWithLibjpeg (colour, progressive);
    const auto greyScript = writeJpegWithLibjpeg (grey, greyProgressive);
    const calvet::JpegPassBudget standard;
    const auto manyScans = [] (const juce::Image& picture, int scans)
    {
        JpegKind kind;
        kind.greyscale = true;
        kind.progressiveScans = scans;
        return writeJpegWithLibjpeg (picture, kind);
    };

    struct Row
    {
        const char* what;
        juce::MemoryBlock data;
        calvet::JpegPassBudget budget;
        bool decodes;
        std::int64_t blocksDecoded; // exactly, counted by hand from the scans' components
    };
    const Row rows[] = {
        { "baseline, one pass", writeJpeg (colour, 0.85f), { 1, 0 }, true, 36 },
        // DC of all three (36 blocks), luma's AC in four scans (4 x 24), each chroma's in two
        // (4 x 6), DC refined (36): 192 blocks, 5.3 passes.
        { "libjpeg's colour script within 6 passes", colourScript, { 6, 0 }, true, 192 },
        { "libjpeg's colour script past 5 passes: its last scan is refused", colourScript, { 5, 0 }, false, 168 },
        { "libjpeg's grey script within 6 passes", greyScript, { 6, 0 }, true, 96 },
        { "libjpeg's grey script past 5 passes", greyScript, { 5, 0 }, false, 80 },
        // A script of one-coefficient scans that each decode a band of their own (16 blocks a
        // scan): 8 passes admit 8 of them, and the 9th is refused.
        { "40 one-coefficient scans, 8 passes allowed", manyScans (grey, 40), { 8, 0 }, false, 8 * 16 },
        // The same kind at the budget the decoder uses: a 256x256 grey picture is 1,024
        // blocks, so as many scans pass as the passes allowed, and the next is refused.
        { "a script of more one-coefficient scans than the default budget allows",
          manyScans (drawnPicture (256, 256), calvet::inputlimits::maxJpegPassesPerBlock + 20), standard, false,
          calvet::inputlimits::maxJpegPassesPerBlock * 1024 },
        { "a script of 64 scans, DC and each AC coefficient once, within the default budget",
          manyScans (drawnPicture (256, 256), 64), standard, true, 64 * 1024 },
    };
    ASSERT_EQ (standard.passesPerBlock, calvet::inputlimits::maxJpegPassesPerBlock);
    ASSERT_LE (calvet::inputlimits::minJpegBlockPasses, 1024 * calvet::inputlimits::maxJpegPassesPerBlock);
    for (const auto& row : rows)
    {
        ASSERT_GT (row.data.getSize(), 100u) << row.what;
        calvet::JpegWork work;
        const auto image = calvet::decodeJpeg (row.data.getData(), row.data.getSize(), calvet::inputlimits::maxImagePixels,
                                               nullptr, row.budget, &work);
        EXPECT_EQ (image.isValid(), row.decodes) << row.what;
        EXPECT_EQ (work.blocksDecoded, row.blocksDecoded) << row.what;
        EXPECT_LE (work.blocksDecoded, work.budget) << row.what;
        EXPECT_EQ (work.budget, std::max ((std::int64_t) row.budget.passesPerBlock * work.pictureBlocks,
                                          row.budget.leastBlockPasses)) << row.what;
        EXPECT_FALSE (work.repeatedBand) << row.what;
        if (row.decodes)
            vardextest::expectSamePixels (image, juceReads (row.data), row.what);
        else
            EXPECT_TRUE (juceReads (row.data).isValid()) << row.what << ": JUCE's reader draws it, at any cost";
    }
}

// Each scan decodes every block of its components again, so a small file that repeats a scan
// could make a decode pass over a large picture thousands of times. A scan that decodes a band
// an earlier scan decoded breaks the format (libjpeg decodes it, with or without a warning):
// it is damage, refused before any of its blocks is decoded, while every scan of a real
// script, refinements included, decodes.
TEST (PictureDecoder, AJpegScanThatDecodesABandAgainIsDamage)
{
    using namespace vardextest;
    const auto colour = drawnPicture (48, 32); // 36 blocks
    JpegKind progressive;
    progressive.progressive = true;
    JpegKind arithmetic = progressive;
    arithmetic.arithmetic = true;
    JpegKind refined;
    refined.greyscale = true;
    refined.progressiveScans = 64 + 63; // every AC coefficient, then each refined by a bit
    const auto greyRefined = writeJpegWithLibjpeg (drawnPicture (32, 32), refined);

    struct Row
    {
        const char* what;
        juce::MemoryBlock data;
        bool repeats;
        std::int64_t blocksDecoded;
    };
    const Row rows[] = {
        { "the first scan again 40 times, empty, arithmetic-coded",
          withFirstScanRepeated (writeJpegWithLibjpeg (colour, arithmetic), 40, true), true, 36 },
        { "the first scan again with its data", withFirstScanRepeated (writeJpegWithLibjpeg (colour, progressive), 3, false),
          true, 36 },
        { "a script that refines every coefficient once", greyRefined, false, 127 * 16 },
    };
    for (const auto& row : rows)
    {
        calvet::JpegWork work;
        const auto image = calvet::decodeJpeg (row.data.getData(), row.data.getSize(), calvet::inputlimits::maxImagePixels,
                                               nullptr, {}, &work);
        EXPECT_EQ (work.repeatedBand, row.repeats) << row.what;
        EXPECT_EQ (image.isValid(), ! row.repeats) << row.what;
        EXPECT_EQ (work.blocksDecoded, row.blocksDecoded) << row.what;
        if (row.repeats)
            EXPECT_TRUE (juceReads (row.data).isValid()) << row.what << ": JUCE's reader draws it, at any cost";
        else
            vardextest::expectSamePixels (image, juceReads (row.data), row.what);
    }
}

// A PNG's chunks that draw nothing (text, colour profiles, palettes for other screens,
// unknown ones) are passed over unread, whatever length they claim, and its rows are decoded
// straight into the picture: a PNG costs the memory of its pixels and a small constant.
TEST (PictureDecoder, APngTakesNoMoreMemoryThanItsPixelsWhateverItsChunksClaim)
{
    using namespace vardextest;
    const auto small = writeJucePng (drawnPicture (13, 7));
    juce::Image withAlpha (juce::Image::ARGB, 256, 256, true);
    {
        const auto drawn = drawnPicture (256, 256);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                withAlpha.setPixelAt (x, y, drawn.getPixelAt (x, y).withAlpha ((juce::uint8) (x ^ y)));
    }
    const auto largeAlpha = writeJucePng (withAlpha);
    const auto largeOpaque = writeJucePng (drawnPicture (256, 256));

    // Beside the picture's own pixels, libpng's working memory and two rows of the widest
    // pixels: at once, and (twice the working memory) in all.
    const auto beside = [] (std::size_t width) { return calvet::inputlimits::pngWorkingBytes + 16 * width; };
    const auto smallBound = beside (13);
    const auto inAll = [&] (std::size_t pixelBytes, std::size_t width)
    {
        return pixelBytes + beside (width) + calvet::inputlimits::pngWorkingBytes;
    };
    constexpr juce::uint32 twoGiB = 0x7fffffff; // the most a chunk's length can say
    // The signature, the header chunk, and a chunk claiming 2 GiB of which 16 bytes follow.
    const auto claiming = [&] (const char* type)
    {
        return cutTo (withPngChunk (small, type, juce::MemoryBlock ("Comment\0claims 2", 16), twoGiB), 57);
    };
    const auto text = [] (const juce::MemoryBlock& body, bool compressed)
    {
        juce::MemoryBlock content ("Comment\0", 8);
        if (compressed)
        {
            content.append ("\0", 1); // deflate
            const auto deflated = zlibCompressed (body);
            content.append (deflated.getData(), deflated.getSize());
        }
        else
        {
            content.append (body.getData(), body.getSize());
        }
        return content;
    };
    juce::MemoryBlock profile ("ICC\0\0", 5); // its name, deflate
    {
        const auto deflated = zlibCompressed (iccProfileStart (4000000));
        profile.append (deflated.getData(), deflated.getSize());
    }
    juce::MemoryBlock fourMiB (4u << 20), oneMiB (1u << 20);
    fourMiB.fillWith ('a');
    oneMiB.fillWith ('b');

    std::vector<Damaged> rows;
    // libpng 1.6 takes each of these whole before it reads it (a chunk it does not know it
    // passes over by default, and must keep doing so).
    for (const auto* type : { "tEXt", "zTXt", "iTXt", "sPLT", "pCAL", "sCAL", "eXIf", "vpAg" })
        rows.push_back ({ juce::String (type) + " chunk claiming 2 GiB, 57 bytes in all", claiming (type), false, smallBound });
    // These decode: the picture is whole.
    rows.push_back ({ "iCCP profile claiming 4 MB", withPngChunk (small, "iCCP", profile), true, smallBound });
    rows.push_back ({ "zTXt chunk of 4 MiB deflated", withPngChunk (small, "zTXt", text (fourMiB, true)), true, smallBound });
    rows.push_back ({ "tEXt chunk of 1 MiB", withPngChunk (small, "tEXt", text (oneMiB, false)), true, smallBound });
    // Pictures of 256 KiB and 192 KiB of pixels (ARGB, 4 bytes a pixel, and RGB, 3), decoded
    // into the picture itself rather than into a second buffer of them all.
    rows.push_back ({ "256x256 RGBA picture", largeAlpha, true, 256 * 256 * 4, inAll (256 * 256 * 4, 256) });
    rows.push_back ({ "256x256 RGB picture", largeOpaque, true, 256 * 256 * 3, inAll (256 * 256 * 3, 256) });

    ASSERT_EQ (rows.front().data.getSize(), 57u);
    for (const auto& row : rows)
    {
        // Here mayDecode says that the picture decodes, as JUCE's reader draws it.
        const int status = decodeInAChild (row);
        ASSERT_TRUE (WIFEXITED (status)) << row.what;
        const int code = WEXITSTATUS (status);
        EXPECT_NE (code, tookTooMuchMemory) << row.what;
        EXPECT_NE (code, tookTooMuchMemoryInAll) << row.what;
        EXPECT_EQ (code, row.mayDecode ? aPicture : noPicture) << row.what;
        if (row.mayDecode)
            vardextest::expectSamePixels (calvet::decodePicture (row.data.getData(), row.data.getSize()), juceReads (row.data),
                                          row.what);
    }
}

TEST (PictureDecoder, DamagedJpegAndGifDataGivesNoPictureAndNeverEndsTheProcess)
{
    using namespace vardextest;
    const auto jpeg = writeJpeg (drawnPicture (64, 48), 0.85f);
    const auto progressive = writeJpegWithLibjpeg (drawnPicture (40, 24), { false, true });
    const auto gif = writeGif ({ "noise", 64, 48, 256, -1, false, false, false, false, true });
    const auto interlaced = writeGif ({ "interlaced", 40, 30, 16, 2, true });
    const auto small = writeGif ({ "small", 8, 8, 4 });
    ASSERT_GT (jpeg.getSize(), 1000u);
    ASSERT_GT (gif.getSize(), 1600u);
    const int frame = findJpegMarker (jpeg, 0xc0);
    const int scan = findJpegMarker (jpeg, 0xda);
    ASSERT_GT (frame, 0);
    ASSERT_GT (scan, frame);
    const auto gifPicture = findGifPicture (gif);
    const auto gifCodeSize = findGifCodeSize (gif);
    ASSERT_EQ (static_cast<const juce::uint8*> (gif.getData())[gifPicture], ',');
    ASSERT_EQ (static_cast<const juce::uint8*> (gif.getData())[gifCodeSize], 8);
    // Nothing a header claims is made before the data is read: these ask for no more at once.
    constexpr std::size_t smallAllocation = 1 << 20;

    std::vector<Damaged> rows = {
        { "JPEG cut to 20 bytes", cutTo (jpeg, 20) },
        { "JPEG cut to 200 bytes, inside its tables", cutTo (jpeg, 200) },
        { "JPEG cut just after its start of scan", cutTo (jpeg, (size_t) scan + 20) },
        { "JPEG cut in two", cutTo (jpeg, jpeg.getSize() / 2) },
        { "JPEG without its end-of-image marker", cutTo (jpeg, jpeg.getSize() - 2) },
        { "progressive JPEG cut in two", cutTo (progressive, progressive.getSize() / 2) },
        { "JPEG frame of no components", withByte (jpeg, (size_t) frame + 9, 0) },
        { "JPEG component sampled 0 times", withByte (jpeg, (size_t) frame + 11, 0x01) },
        { "JPEG scan naming 40 components", withScanComponents (jpeg, 40) },
        { "JPEG scan naming 0 components", withScanComponents (jpeg, 0) },
        { "JPEG bytes changed in its scan", withBytesChanged (jpeg, (size_t) scan + 100, 16), true },
        { "JPEG bytes changed in its tables", withBytesChanged (jpeg, 40, 24), true },
        { "JPEG claiming 30000x30000 pixels", withJpegFrameSize (jpeg, 30000, 30000), false, smallAllocation },
        { "JPEG claiming 0x48 pixels", withJpegFrameSize (jpeg, 0, 48) },

        { "GIF cut to 10 bytes", cutTo (gif, 10) },
        { "GIF cut inside its colour table", cutTo (gif, 300) },
        { "GIF cut to 800 bytes", cutTo (gif, 800) },
        { "GIF cut in two", cutTo (gif, gif.getSize() / 2) },
        { "GIF without its last blocks", cutTo (gif, gif.getSize() - 2) },
        { "GIF without its trailer", cutTo (gif, gif.getSize() - 1), true },
        { "interlaced GIF cut in two", cutTo (interlaced, interlaced.getSize() / 2) },
        { "GIF of 12-bit codes", withByte (gif, gifCodeSize, 12) },
        { "GIF of 0-bit codes", withByte (gif, gifCodeSize, 0), true },
        { "GIF data block longer than the file", withByte (small, findGifCodeSize (small) + 1, 0xff) },
        { "GIF bytes changed in its codes", withBytesChanged (gif, gifCodeSize + 40, 32), true },
        { "GIF claiming 65535x65535 pixels", withGifPictureSize (gif, 65535, 65535), false, smallAllocation },
        { "GIF picture of no rows", withGifPictureSize (gif, 64, 0) },
        { "GIF picture claiming more rows than its data", withGifPictureSize (gif, 64, 96) },
        { "GIF transparent index past its table", withByte (interlaced, findGifPicture (interlaced) - 2, 200), true },
    };
    // 0xFF and a marker code written over the data at random places: fixed sequences, each of
    // which ended the process in JUCE's reader.
    const struct { int code; juce::int64 seed; } markers[] = {
        { 0xc0, 16 }, { 0xc4, 17 }, { 0xda, 18 }, { 0xdb, 19 }, { 0xdd, 20 }, { 0xd9, 23 },
    };
    for (const auto& marker : markers)
        rows.push_back ({ "JPEG markers FF " + juce::String::toHexString (marker.code) + " overwritten",
                          withMarkersOverwritten (jpeg, { marker.code }, 3, marker.seed), true });
    for (const juce::int64 seed : { 4, 21, 22 })
        rows.push_back ({ "JPEG markers of every kind overwritten, sequence " + juce::String (seed),
                          withMarkersOverwritten (jpeg, { 0xc0, 0xc4, 0xda, 0xdb, 0xdd, 0xd9 }, 6, seed), true });

    for (const auto& row : rows)
    {
        ASSERT_GT (row.data.getSize(), 0u) << row.what;
        const int status = decodeInAChild (row);
        ASSERT_NE (status, -1) << row.what << ": no child process";
        if (! WIFEXITED (status))
        {
            ADD_FAILURE() << row.what << ": the decoder ended the process (signal "
                          << (WIFSIGNALED (status) ? WTERMSIG (status) : 0) << ")";
            continue;
        }
        const int code = WEXITSTATUS (status);
        EXPECT_NE (code, tookTooMuchMemory) << row.what;
        EXPECT_NE (code, aPictureOverTheLimit) << row.what;
        if (! row.mayDecode)
        {
            EXPECT_EQ (code, noPicture) << row.what;
        }
    }
}

// Skins and pack tiles go through the decoder, whatever their file is called: a photo saved as
// "Background.png" is read as the JPEG it is, and a picture JUCE's reader would draw from
// damaged data is not drawn.
TEST (PictureDecoder, SkinAndTilePicturesAreDecodedByWhatTheirBytesAre)
{
    auto folder = vardextest::makeTemporaryFolder ("picture-kinds");
    const auto jpeg = vardextest::writeJpeg (vardextest::drawnPicture (50, 30), 0.85f);
    const auto gif = vardextest::writeGif ({ "tile", 24, 24, 16, 5, true });
    const auto write = [&] (const char* name, const juce::MemoryBlock& data)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (data.getData(), data.getSize())) << name;
        return file;
    };

    vardextest::expectSamePixels (SkinImages::readCached (write ("Background.png", jpeg)), juceReads (jpeg), "JPEG as .png");
    const auto tile = SkinImages::readCached (write ("Factory.png", gif));
    if (juceGifReaderUsable)
        vardextest::expectSamePixels (tile, juceReads (gif), "GIF as .png");
    else
        EXPECT_EQ (tile.getBounds(), juce::Rectangle<int> (24, 24));

    const auto noEnd = vardextest::cutTo (jpeg, jpeg.getSize() - 2);
    const auto shortData = vardextest::withGifPictureSize (gif, 24, 40);
    ASSERT_TRUE (juceReads (noEnd).isValid());
    EXPECT_FALSE (SkinImages::readCached (write ("NoEnd.png", noEnd)).isValid());
    EXPECT_FALSE (SkinImages::readCached (write ("Short.png", shortData)).isValid());

    // A kind JUCE has no reader for either: a one-pixel BMP.
    const juce::uint8 bitmap[] = { 'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,
                                   1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   0x20, 0x40, 0x80, 0 };
    EXPECT_FALSE (SkinImages::readCached (write ("Knob.png", juce::MemoryBlock (bitmap, sizeof (bitmap)))).isValid());
    folder.deleteRecursively();
}
} // namespace PictureDecoderTests
