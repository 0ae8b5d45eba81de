// The pictures the editor carries are the ones the content tool draws now (so they never
// drift from their drawing code), in the promised sizes and depths, and they show something.
#include <gtest/gtest.h>
#include "gui/frame/EditorImages.h"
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

int opaquePixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += image.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;
    return n;
}
}

TEST (EditorImages, EmbeddedPicturesEqualWhatTheContentToolDraws)
{
    const auto folder = vardextest::makeTemporaryFolder ("editorImages");
    juce::String output;
    ASSERT_EQ (vardextest::runProcess ({ VARDEX_CONTENT_TOOL_PATH, "editor-images", folder.getFullPathName() }, output), 0) << output;

    struct Case { const char* file; juce::MemoryBlock embedded; PngHeader expected; };
    const Case cases[] = {
        { "MakerWordMark.png", EditorImages::makerWordMarkPng(), { 250, 29, 8, 6 } },
        { "FavouriteStar.png", EditorImages::favouriteStarPng(), { 13, 12, 8, 6 } },
    };
    for (const auto& c : cases)
    {
        juce::MemoryBlock drawn;
        ASSERT_TRUE (folder.getChildFile (c.file).loadFileAsData (drawn)) << c.file;
        EXPECT_EQ (drawn, c.embedded) << c.file << ": run vardex-content editor-images resources";
        const auto header = headerOf (c.embedded);
        EXPECT_EQ (header.width, c.expected.width) << c.file;
        EXPECT_EQ (header.height, c.expected.height) << c.file;
        EXPECT_EQ (header.bitDepth, c.expected.bitDepth) << c.file;
        EXPECT_EQ (header.colourType, c.expected.colourType) << c.file; // RGB with alpha
    }

    // the product's word mark is the About page's logo, 16 bits per channel
    const auto product = headerOf (EditorImages::productWordMarkPng());
    EXPECT_EQ (product.width, 272u);
    EXPECT_EQ (product.height, 35u);
    EXPECT_EQ (product.bitDepth, 16);
    EXPECT_EQ (product.colourType, 6);
}

TEST (EditorImages, DecodeToVisiblePictures)
{
    // word marks: ink across their whole width, clear corners (the settings page tints them)
    for (const auto& mark : { EditorImages::makerWordMark(), EditorImages::productWordMark() })
    {
        ASSERT_TRUE (mark.isValid());
        EXPECT_TRUE (mark.hasAlphaChannel());
        const int w = mark.getWidth(), h = mark.getHeight();
        EXPECT_GT (opaquePixels (mark, { 0, 0, w / 3, h }), 20);
        EXPECT_GT (opaquePixels (mark, { 2 * w / 3, 0, w / 3, h }), 20);
        EXPECT_EQ (mark.getPixelAt (0, 0).getAlpha(), 0);
        EXPECT_EQ (mark.getPixelAt (w - 1, h - 1).getAlpha(), 0);
    }
    EXPECT_EQ (EditorImages::makerWordMark().getBounds(), juce::Rectangle<int> (250, 29));
    EXPECT_EQ (EditorImages::productWordMark().getBounds(), juce::Rectangle<int> (272, 35));

    const auto star = EditorImages::favouriteStar();
    ASSERT_EQ (star.getBounds(), juce::Rectangle<int> (13, 12));
    const auto centre = star.getPixelAt (6, 6);
    EXPECT_EQ (centre.getAlpha(), 255);
    EXPECT_GT (centre.getRed(), 190);
    EXPECT_LT (centre.getGreen(), 90);
    EXPECT_EQ (star.getPixelAt (0, 11).getAlpha(), 0);
    EXPECT_EQ (star.getPixelAt (12, 11).getAlpha(), 0);
}
