/*
 * Draws two pictures with JUCE's graphics classes and writes them to a folder as PNG files. Both
 * reuse waveRow for their wave shapes. The tile is drawn at its final size and goes through JUCE's
 * own 8-bit encoder, while the logo is drawn on a canvas eight times larger, averaged into an
 * Rgba16Image and passed to encodePng16. writeLibraryImages has both encoded in memory before it
 * writes the first file.
 */
#include "tools/vardex-content/LibraryImages.h"
#include "tools/vardex-content/Png16Writer.h"
#include <cmath>

namespace vardexcontent
{
namespace
{
// Only the tile uses this constant; the logo's bar spells out the same colour, so recolouring both
// means changing both places.
const juce::Colour accent (0xffe0443e);

juce::Path waveRow (float x0, float x1, float centreY, float amplitude, int kind)
{
    juce::Path p;
    const int steps = 96;
    for (int i = 0; i <= steps; ++i)
    {
        const float t = (float) i / (float) steps;
        const float phase = t * 2.0f;
        float v = 0.0f;
        if (kind == 0)
            v = std::sin (phase * juce::MathConstants<float>::twoPi);
        else if (kind == 1)
            v = 1.0f - 2.0f * (phase - std::floor (phase));
        else
            v = (phase - std::floor (phase)) < 0.5f ? 1.0f : -1.0f;
        const juce::Point<float> pt (x0 + t * (x1 - x0), centreY - v * amplitude);
        if (i == 0)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);
    }
    return p;
}
} // namespace

juce::MemoryBlock makePackTilePng()
{
    constexpr int size = 168;
    juce::Image image (juce::Image::ARGB, size, size, true);
    {
        juce::Graphics g (image);
        const auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) size, (float) size);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1b1c21), 0.0f, 0.0f,
                                                 juce::Colour (0xff0e0f12), 0.0f, (float) size, false));
        g.fillRect (area);

        // Three outlined waves, the shapes a new pack is made from.
        const juce::Colour outlines[] = { juce::Colour (0xff6a6e78), juce::Colour (0xff4d5059), juce::Colour (0xff3a3d44) };
        for (int kind = 0; kind < 3; ++kind)
        {
            // The centres fall at 52, 74 and 96, so with an amplitude of 13 the lowest wave ends
            // at 109, clear of the accent bar at 118.
            const auto wave = waveRow (18.0f, 150.0f, 52.0f + 22.0f * (float) kind, 13.0f, kind);
            g.setColour (outlines[kind]);
            g.strokePath (wave, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        g.setColour (accent);
        g.fillRoundedRectangle (18.0f, 118.0f, 132.0f, 3.0f, 1.5f);
        g.setFont (juce::Font ("DejaVu Sans", 27.0f, juce::Font::bold));
        g.drawText ("NEW PACK", juce::Rectangle<int> (0, 124, size, 34), juce::Justification::centred, false);

        g.setColour (juce::Colour (0xff34373e));
        g.drawRect (area.reduced (0.5f), 1.0f);
    }

    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    png.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

juce::MemoryBlock makeAboutLogoPng()
{
    constexpr int width = 272, height = 35, scale = 8;
    juce::Image big (juce::Image::ARGB, width * scale, height * scale, true);
    {
        juce::Graphics g (big);
        // From here on coordinates are in final logo pixels; the paths are rasterised at 2176 x
        // 280.
        g.addTransform (juce::AffineTransform::scale ((float) scale));

        // A small wave mark, then the word mark.
        g.setColour (juce::Colour (0xff1d1e23));
        juce::Path mark;
        mark.addEllipse (2.0f, 2.0f, 31.0f, 31.0f);
        g.strokePath (mark, juce::PathStrokeType (2.2f));
        g.strokePath (waveRow (7.0f, 28.0f, 17.5f, 7.0f, 0), juce::PathStrokeType (2.2f, juce::PathStrokeType::curved,
                                                                                   juce::PathStrokeType::rounded));

        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (juce::Font ("DejaVu Sans", 30.0f, juce::Font::bold).withExtraKerningFactor (0.12f),
                              "VARDEX", 0.0f, 0.0f);
        juce::Path word;
        glyphs.createPath (word);
        const auto bounds = word.getBounds();
        // Placing the word by its outline's bounds puts the ink itself at x = 44, centred on the
        // ring's middle at 17.5, whatever the font's side bearings. Later positions use only the
        // width of bounds, which this move leaves unchanged.
        word.applyTransform (juce::AffineTransform::translation (44.0f - bounds.getX(), 17.5f - bounds.getCentreY()));
        g.fillPath (word);

        g.setColour (juce::Colour (0xffe0443e));
        g.fillRoundedRectangle (44.0f + bounds.getWidth() + 10.0f, 8.0f, 4.0f, 19.0f, 2.0f);
        g.setFont (juce::Font ("DejaVu Sans", 15.0f, juce::Font::plain));
        g.setColour (juce::Colour (0xff1d1e23));
        g.drawText ("SYNTH", juce::Rectangle<float> (44.0f + bounds.getWidth() + 20.0f, 0.0f, 80.0f, 35.0f),
                    juce::Justification::centredLeft, false);
    }

    // Average each 8 x 8 block of premultiplied samples, then store straight 16-bit RGBA.
    Rgba16Image logo (width, height);
    const juce::Image::BitmapData pixels (big, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            double sum[4] = {};
            for (int sy = 0; sy < scale; ++sy)
                for (int sx = 0; sx < scale; ++sx)
                {
                    // getPixelColour returns straight colour, so each channel is weighted by alpha
                    // here to keep clear samples from darkening the edges.
                    const auto c = pixels.getPixelColour (x * scale + sx, y * scale + sy);
                    const double a = c.getFloatAlpha();
                    sum[0] += c.getFloatRed() * a;
                    sum[1] += c.getFloatGreen() * a;
                    sum[2] += c.getFloatBlue() * a;
                    sum[3] += a;
                }
            auto* out = logo.pixel (x, y);
            const double alpha = sum[3] / (scale * scale);
            for (int ch = 0; ch < 3; ++ch)
            {
                // Dividing by the summed alpha rather than by 64 undoes that weighting. With 32
                // opaque samples of red 0x1d and 32 clear ones, red stays 7453, the full ink
                // colour, and alpha becomes 32768. A wholly clear block would divide by zero, so
                // it stores 0.
                const double straight = sum[3] > 0.0 ? sum[ch] / sum[3] : 0.0;
                out[ch] = (juce::uint16) juce::roundToInt (juce::jlimit (0.0, 1.0, straight) * 65535.0);
            }
            out[3] = (juce::uint16) juce::roundToInt (juce::jlimit (0.0, 1.0, alpha) * 65535.0);
        }

    juce::MemoryBlock png;
    encodePng16 (logo, png);
    return png;
}

int writeLibraryImages (const juce::File& folder, juce::String& error)
{
    if (! folder.createDirectory())
    {
        error = "cannot make " + folder.getFullPathName();
        return 1;
    }
    const std::pair<const char*, juce::MemoryBlock> images[] = { { "DefaultPackTile.png", makePackTilePng() },
                                                                 { "AboutLogo.png", makeAboutLogoPng() } };
    for (const auto& [name, data] : images)
    {
        const auto file = folder.getChildFile (name);
        // The empty check must come first, because replaceWithData deletes the target when given
        // no bytes. The first failure ends the loop, so the tile may already be written when the
        // logo fails.
        if (data.isEmpty() || ! file.replaceWithData (data.getData(), data.getSize()))
        {
            error = "cannot write " + file.getFullPathName();
            return 1;
        }
    }
    return 0;
}
}
