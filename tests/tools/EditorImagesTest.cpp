// The pictures the editor carries are the ones the content tool draws now (so they never
// drift from their drawing code), in the promised sizes and depths, and they show something.
#include <gtest/gtest.h>
#include "gui/frame/EditorImages.h"
#include "support/EmbeddedPictures.h"
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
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
    vardextest::expectEmbeddedPicturesEqualTheTool ("editor-images", {
        { "MakerWordMark.png", EditorImages::makerWordMarkPng(), { 250, 29, 8, 6 } },
        { "FavouriteStar.png", EditorImages::favouriteStarPng(), { 13, 12, 8, 6 } },
    });

    // the product's word mark is the About page's logo, 16 bits per channel
    const auto product = vardextest::pngHeaderOf (EditorImages::productWordMarkPng());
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
