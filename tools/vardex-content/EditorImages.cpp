/*
 * Draws two small images in memory, encodes them as PNG and writes them into a folder. The word
 * mark is built from glyph outlines so that it can be centred by its real ink, while the star
 * comes from the drawing code in SkinArt.h. writeEditorImages builds both before it writes either,
 * and prints each path once its file is on disk.
 */
#include "tools/vardex-content/EditorImages.h"
#include "tools/vardex-content/FactorySkin.h"
#include "tools/vardex-content/SkinArt.h"
#include <iostream>

namespace vardexcontent
{
juce::MemoryBlock makeMakerWordMarkPng()
{
    constexpr int width = 250, height = 29;
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);

    // The same ink as the product's word mark, so the settings page can tint both alike.
    const juce::Colour ink (0xff1d1e23);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (skinart::skinFont (22.0f, true).withExtraKerningFactor (0.14f), "HALVERN", 0.0f, 0.0f);
    juce::Path halvern;
    glyphs.createPath (halvern);
    juce::GlyphArrangement audioGlyphs;
    audioGlyphs.addLineOfText (skinart::skinFont (22.0f, false).withExtraKerningFactor (0.14f), "AUDIO", 0.0f, 0.0f);
    juce::Path audio;
    audioGlyphs.createPath (audio);

    // Both words centred as one line on the image's middle, a small gap between them.
    const auto a = halvern.getBounds(), b = audio.getBounds();
    // Bounds are taken before either word moves. With word widths of 120 and 80, total is 212,
    // left is 19 and the second word starts at 19 + 120 + 12 = 151.
    const float gap = 12.0f, total = a.getWidth() + gap + b.getWidth();
    const float left = ((float) width - total) * 0.5f, middle = (float) height * 0.5f;
    halvern.applyTransform (juce::AffineTransform::translation (left - a.getX(), middle - a.getCentreY()));
    // Uses the first word's vertical centre for both: the two were laid out on one baseline, and
    // an equal shift keeps them on it.
    audio.applyTransform (juce::AffineTransform::translation (left + a.getWidth() + gap - b.getX(), middle - a.getCentreY()));
    g.setColour (ink);
    g.fillPath (halvern);
    g.fillPath (audio);
    return encodePng (image);
}

juce::MemoryBlock makeFavouriteStarPng()
{
    return encodePng (skinart::drawStar (13, 12));
}

int writeEditorImages (const juce::File& folder, juce::String& error)
{
    if (! folder.createDirectory())
    {
        error = "cannot create " + folder.getFullPathName();
        return 1;
    }
    const std::pair<const char*, juce::MemoryBlock> files[] = { { "MakerWordMark.png", makeMakerWordMarkPng() },
                                                                { "FavouriteStar.png", makeFavouriteStarPng() } };
    for (const auto& [name, png] : files)
    {
        const auto target = folder.getChildFile (name);
        // Overwrites an existing image, unlike the factory pack's writer. A failure on the second
        // file leaves the first in place.
        if (! target.replaceWithData (png.getData(), png.getSize()))
        {
            error = "cannot write " + target.getFullPathName();
            return 1;
        }
        std::cout << target.getFullPathName() << std::endl;
    }
    return 0;
}
}
