// Skin and pack pictures are decoded by the plug-in's own PNG reader: every kind of PNG gives
// the pixels JUCE's reader gives, and damaged data (cut anywhere, any byte changed) gives an
// empty picture where JUCE's reader, on the system's libpng, ends the process.
#include <gtest/gtest.h>
#include "gui/frame/PngDecoder.h"
#include "gui/frame/SkinImages.h"
#include "support/SamePixels.h"
#include "support/TestEnvironment.h"
#include <png.h>
#include <zlib.h>
#include <vector>

namespace PngDecoderTests
{
namespace
{
struct PngKind
{
    const char* what;
    int colourType, bitDepth;
    bool transparentEntry = false; // a tRNS chunk
    bool interlaced = false;
};

void appendToBlock (png_structp png, png_bytep data, png_size_t length)
{
    static_cast<juce::MemoryBlock*> (png_get_io_ptr (png))->append (data, length);
}

/** A 13x7 picture of the kind, written with libpng: each channel a pattern of x and y. */
juce::MemoryBlock writePng (const PngKind& kind)
{
    constexpr int width = 13, height = 7;
    juce::MemoryBlock out;
    png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct (png);
    if (setjmp (png_jmpbuf (png)) != 0)
    {
        png_destroy_write_struct (&png, &info);
        return {};
    }
    png_set_write_fn (png, &out, appendToBlock, nullptr);
    png_set_IHDR (png, info, width, height, kind.bitDepth, kind.colourType,
                  kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                  PNG_FILTER_TYPE_DEFAULT);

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
    if (kind.transparentEntry)
        png_set_tRNS (png, info, kind.colourType == PNG_COLOR_TYPE_PALETTE ? paletteAlpha : nullptr,
                      kind.colourType == PNG_COLOR_TYPE_PALETTE ? 16 : 0, &transparent);
    png_write_info (png, info);

    const int channels = png_get_channels (png, info);
    const int bytesPerSample = kind.bitDepth == 16 ? 2 : 1;
    const int maximum = kind.colourType == PNG_COLOR_TYPE_PALETTE ? 15 : (1 << kind.bitDepth) - 1;
    std::vector<std::vector<png_byte>> rows ((size_t) height, std::vector<png_byte> ((size_t) png_get_rowbytes (png, info)));
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
            {
                const int value = (x * 37 + y * 53 + c * 71) % (maximum + 1);
                if (kind.bitDepth < 8)
                {
                    const int perByte = 8 / kind.bitDepth;
                    const int shift = 8 - kind.bitDepth * (x % perByte + 1);
                    rows[(size_t) y][(size_t) (x / perByte)] |= (png_byte) (value << shift);
                }
                else
                {
                    auto* at = rows[(size_t) y].data() + (x * channels + c) * bytesPerSample;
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
    png_write_image (png, pointers.data());
    png_write_end (png, info);
    png_destroy_write_struct (&png, &info);
    return out;
}
} // namespace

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
    };
    for (const auto& kind : kinds)
    {
        const auto data = writePng (kind);
        ASSERT_GT (data.getSize(), 8u) << kind.what;
        EXPECT_TRUE (calvet::isPng (data.getData(), data.getSize()));
        const auto juceImage = juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
        vardextest::expectSamePixels (calvet::decodePng (data.getData(), data.getSize()), juceImage, kind.what);
    }
}

TEST (PngDecoder, DamagedDataGivesAnEmptyPictureAndNeverEndsTheProcess)
{
    const auto intact = writePng ({ "8-bit RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8 });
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
    const auto intact = writePng ({ "8-bit RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8 });
    for (const size_t length : { (size_t) 0, (size_t) 8, (size_t) 33, intact.getSize() / 2, intact.getSize() - 1, intact.getSize() })
    {
        const auto file = folder.getChildFile ("Knob" + juce::String ((int) length) + ".png");
        ASSERT_TRUE (file.replaceWithData (intact.getData(), length));
        EXPECT_EQ (SkinImages::readCached (file).isValid(), length == intact.getSize()) << length;
    }
    folder.deleteRecursively();
}
} // namespace PngDecoderTests
