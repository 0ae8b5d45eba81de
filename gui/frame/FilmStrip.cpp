/*
 * Picks and paints one frame of an image holding equal frames in a row or column: a proportion
 * becomes a frame index, the index a source rectangle, and that is scaled into the destination.
 */
#include "gui/frame/FilmStrip.h"

namespace calvet::FilmStrip
{

int frameForProportion (double proportion, int numFrames) noexcept
{
    if (numFrames <= 0 || ! std::isfinite (proportion))
        return 0;
    // The product is truncated, so the last frame appears only at 1.0; 0.5 of 64 frames gives 31.
    const auto frame = (int) (juce::jlimit (0.0, 1.0, proportion) * (double) (numFrames - 1));
    return juce::jlimit (0, numFrames - 1, frame);
}

juce::Rectangle<int> frameSource (juce::Rectangle<int> strip, int numFrames, int frame, bool vertical) noexcept
{
    if (numFrames <= 0)
        return strip;

    if (vertical)
    {
        const int frameHeight = strip.getHeight() / numFrames;
        const int sourceY = juce::jmin (frame * frameHeight, strip.getHeight() - frameHeight);
        return { 0, sourceY, strip.getWidth(), frameHeight };
    }

    const int frameWidth = strip.getWidth() / numFrames;
    // Multiplying first spreads leftover pixels over the strip: width 101 with 3 frames starts
    // them at 0, 33 and 67. The 64-bit product can't overflow.
    const int sourceX = (int) ((juce::int64) frame * strip.getWidth() / numFrames);
    return { sourceX, 0, frameWidth, strip.getHeight() };
}

void drawFrame (juce::Graphics& g, const juce::Image& strip, int numFrames, int frame, bool vertical,
                juce::Rectangle<int> destination)
{
    if (! strip.isValid() || destination.isEmpty())
        return;

    const auto source = frameSource (strip.getBounds(), numFrames, frame, vertical);
    if (source.isEmpty())
        return;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (strip, destination.getX(), destination.getY(), destination.getWidth(), destination.getHeight(),
                 source.getX(), source.getY(), source.getWidth(), source.getHeight());
}

// The result refers to one of the arguments, so those images must outlive its use.
const juce::Image& chooseSwitchImage (bool isOn, bool isHovered, bool isPressed, const juce::Image& onImage,
                                      const juce::Image& offImage, const juce::Image& hoverImage) noexcept
{
    if (isOn)
        return onImage;
    if (isHovered && ! isPressed && hoverImage.isValid())
        return hoverImage;
    return offImage;
}

} // namespace calvet::FilmStrip
