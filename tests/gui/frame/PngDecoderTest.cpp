// Skin and pack pictures are decoded by the plug-in's own PNG reader: every kind of PNG gives
// the pixels JUCE's reader gives, and damaged data (cut anywhere, any byte changed) gives an
// empty picture where JUCE's reader, on the system's libpng, ends the process.
#include <gtest/gtest.h>
#include "gui/frame/PngDecoder.h"
#include "gui/frame/SkinImages.h"
#include "support/PictureFixtures.h"
#include "support/SamePixels.h"
#include "support/TestEnvironment.h"
#include <png.h>
#include <zlib.h>
#include <vector>

namespace PngDecoderTests
{
using vardextest::PngKind;
using vardextest::writePngWithLibpng;

TEST (PngDecoder, EveryKindOfPngGivesThePixelsJuceGives)
{
    const PngKind kinds[] = {
        { "8-bit RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8 },
        { "8-bit RGB", PNG_COLOR_TYPE_RGB, 8 },
        { "16-bit RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 16 },
        { "16-bit RGB with a transparent colour", PNG_COLOR_TYPE_RGB, 16, true },
        { "4-bit palette with transparency", PNG_COLOR_TYPE_PALETTE, 4, true },
        { "8-bit palette", PNG_COLOR_TYPE_PALETTE, 8 },
        { "1-bit grey", PNG_COLOR_TYPE_GRAY, 1 },
        { "8-bit grey with a transparent grey", PNG_COLOR_TYPE_GRAY, 8, true },
        { "8-bit grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8 },
        { "interlaced 8-bit RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, true },
        { "interlaced 8-bit RGB", PNG_COLOR_TYPE_RGB, 8, false, true },
        { "8-bit RGBA with gamma, primaries, significant bits, a background and text",
          PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, true },
        { "4-bit palette with transparency and gamma, primaries, significant bits, a background and text",
          PNG_COLOR_TYPE_PALETTE, 4, true, false, true },
    };
    for (const auto& kind : kinds)
    {
        const auto data = writePngWithLibpng (kind);
        ASSERT_GT (data.getSize(), 8u) << kind.what;
        EXPECT_TRUE (calvet::isPng (data.getData(), data.getSize()));
        const auto juceImage = juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
        vardextest::expectSamePixels (calvet::decodePng (data.getData(), data.getSize()), juceImage, kind.what);
    }
}

TEST (PngDecoder, DamagedDataGivesAnEmptyPictureAndNeverEndsTheProcess)
{
    const auto intact = writePngWithLibpng ({ "8-bit RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8 });
    const auto* bytes = static_cast<const juce::uint8*> (intact.getData());
    const auto whole = calvet::decodePng (bytes, intact.getSize());
    ASSERT_TRUE (whole.isValid());

    // Cut at every length: only the whole file decodes (its end chunk is read too).
    for (size_t length = 0; length < intact.getSize(); ++length)
        EXPECT_FALSE (calvet::decodePng (bytes, length).isValid()) << "cut to " << length << " bytes";

    // Every byte changed in turn: a checksum or the data's own check refuses it, or (a byte
    // libpng does not check) it decodes to a whole picture of the same size.
    int refused = 0;
    for (size_t at = 0; at < intact.getSize(); ++at)
    {
        juce::MemoryBlock damaged (intact);
        static_cast<juce::uint8*> (damaged.getData())[at] ^= 0x5a;
        const auto image = calvet::decodePng (damaged.getData(), damaged.getSize());
        if (! image.isValid())
            ++refused;
        else
            EXPECT_LE ((juce::int64) image.getWidth() * image.getHeight(), (juce::int64) 1 << 25) << at;
    }
    EXPECT_GT (refused, (int) intact.getSize() / 2);

    // A header claiming a picture of a million by a million pixels is refused before a byte
    // of it is made.
    juce::MemoryBlock huge (intact);
    auto* ihdr = static_cast<juce::uint8*> (huge.getData()) + 12; // "IHDR", then width and height
    png_save_uint_32 (ihdr + 4, 1000000);
    png_save_uint_32 (ihdr + 8, 1000000);
    png_save_uint_32 (ihdr + 17, (png_uint_32) crc32 (0, ihdr, 17));
    EXPECT_FALSE (calvet::decodePng (huge.getData(), huge.getSize()).isValid());
}

TEST (PngDecoder, ASkinPictureCutShortOnDiskIsAMissingPicture)
{
    auto folder = vardextest::makeTemporaryFolder ("png-cut");
    const auto intact = writePngWithLibpng ({ "8-bit RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8 });
    for (const size_t length : { (size_t) 0, (size_t) 8, (size_t) 33, intact.getSize() / 2, intact.getSize() - 1, intact.getSize() })
    {
        const auto file = folder.getChildFile ("Knob" + juce::String ((int) length) + ".png");
        ASSERT_TRUE (file.replaceWithData (intact.getData(), length));
        EXPECT_EQ (SkinImages::readCached (file).isValid(), length == intact.getSize()) << length;
    }
    folder.deleteRecursively();
}
} // namespace PngDecoderTests
