#pragma once

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>
#include <cstring>

namespace vardextest
{
/** Two pictures are the same: both valid, of one format and size, and every pixel equal
    (the first that differs is named). */
inline void expectSamePixels (const juce::Image& a, const juce::Image& b, const juce::String& what)
{
    ASSERT_TRUE (a.isValid()) << what;
    ASSERT_TRUE (b.isValid()) << what;
    ASSERT_EQ (a.getFormat(), b.getFormat()) << what;
    ASSERT_EQ (a.getBounds(), b.getBounds()) << what;
    // Compared a line of bytes at a time (pictures of millions of pixels); a line that differs
    // is walked pixel by pixel to name the first pixel that does.
    const juce::Image::BitmapData pixelsA (a, juce::Image::BitmapData::readOnly), pixelsB (b, juce::Image::BitmapData::readOnly);
    const auto lineBytes = (size_t) (a.getWidth() * pixelsA.pixelStride);
    for (int y = 0; y < a.getHeight(); ++y)
    {
        if (pixelsA.pixelStride == pixelsB.pixelStride
            && std::memcmp (pixelsA.getLinePointer (y), pixelsB.getLinePointer (y), lineBytes) == 0)
            continue;
        for (int x = 0; x < a.getWidth(); ++x)
            ASSERT_EQ (a.getPixelAt (x, y).getARGB(), b.getPixelAt (x, y).getARGB()) << what << " at " << x << "," << y;
    }
}
} // namespace vardextest
