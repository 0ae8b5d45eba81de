#pragma once

#include <juce_core/juce_core.h>
#include <vector>

namespace vardexcontent
{
/** An image with 16 bits per channel: straight (not premultiplied) RGBA, row by row. */
struct Rgba16Image
{
    int width = 0, height = 0;
    std::vector<juce::uint16> samples; // width * height * 4

    Rgba16Image (int w, int h) : width (w), height (h), samples ((size_t) (w * h * 4), 0) {}
    juce::uint16* pixel (int x, int y) { return samples.data() + ((size_t) y * (size_t) width + (size_t) x) * 4; }
};

/** Encodes the image as a PNG with 16 bits per channel and alpha through libpng, with
    fixed settings and no time or text chunks, so the same image gives the same bytes. */
bool encodePng16 (const Rgba16Image& image, juce::MemoryBlock& png);
}
