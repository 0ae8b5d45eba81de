// The pictures the plug-in carries are the ones the content tool draws, in the promised
// formats, and JUCE decodes them.
#include <gtest/gtest.h>
#include "content/library/EmbeddedImages.h"
#include "support/TestEnvironment.h"
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
struct PngHeader { juce::uint32 width, height; int bitDepth, colourType; };

PngHeader headerOf (const juce::MemoryBlock& png)
{
    auto* b = static_cast<const juce::uint8*> (png.getData());
    auto be32 = [b] (int at) { return (juce::uint32) ((b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]); };
    return { be32 (16), be32 (20), b[24], b[25] };
}
}

TEST (LibraryImages, EmbeddedPicturesEqualWhatTheContentToolDrawsAndDecode)
{
    const auto folder = vardextest::makeTemporaryFolder ("libraryImages");
    juce::String output;
    ASSERT_EQ (vardextest::runProcess ({ VARDEX_CONTENT_TOOL_PATH, "library-images", folder.getFullPathName() }, output), 0) << output;

    struct Case { const char* file; juce::MemoryBlock embedded; PngHeader expected; };
    const Case cases[] = {
        { "DefaultPackTile.png", EmbeddedImages::defaultPackTilePng(), { 168, 168, 8, 6 } },
        { "AboutLogo.png", EmbeddedImages::aboutLogoPng(), { 272, 35, 16, 6 } },
    };
    for (const auto& c : cases)
    {
        juce::MemoryBlock drawn;
        ASSERT_TRUE (folder.getChildFile (c.file).loadFileAsData (drawn)) << c.file;
        EXPECT_EQ (drawn, c.embedded) << c.file << ": run vardex-content library-images resources";

        const auto header = headerOf (c.embedded);
        EXPECT_EQ (header.width, c.expected.width) << c.file;
        EXPECT_EQ (header.height, c.expected.height) << c.file;
        EXPECT_EQ (header.bitDepth, c.expected.bitDepth) << c.file;
        EXPECT_EQ (header.colourType, c.expected.colourType) << c.file; // RGB with alpha

        const auto image = juce::ImageFileFormat::loadFrom (c.embedded.getData(), c.embedded.getSize());
        ASSERT_TRUE (image.isValid()) << c.file;
        EXPECT_EQ (image.getWidth(), (int) c.expected.width) << c.file;
        EXPECT_TRUE (image.hasAlphaChannel()) << c.file;
    }
}
