#pragma once

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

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
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            ASSERT_EQ (a.getPixelAt (x, y).getARGB(), b.getPixelAt (x, y).getARGB()) << what << " at " << x << "," << y;
}
} // namespace vardextest
