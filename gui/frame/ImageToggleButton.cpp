/*
 * Draws a toggle button from up to three images or through the look-and-feel. setImages stores the
 * images and flips the drawing mode, the mouse handlers keep the pressed flag and request
 * repaints, and paint picks the image from toggle state, hover and that flag.
 */
#include "gui/frame/ImageToggleButton.h"
#include "gui/frame/CalvetDefaultLookAndFeel.h"
#include "gui/frame/FilmStrip.h"

namespace calvet
{

ImageToggleButton::ImageToggleButton() : juce::ToggleButton ("Off"), DragComponent (this, true, false)
{
    setRepaintsOnMouseActivity (true);
    addListener (this);
}

ImageToggleButton::~ImageToggleButton()
{
    removeListener (this);
}

void ImageToggleButton::setImages (const juce::Image& on, const juce::Image& off, const juce::Image& hover)
{
    onImage = on;
    offImage = off;
    hoverImage = hover;
    // Nothing here sets this back: once it is false, a chosen image that is invalid leaves the
    // button blank.
    useDefaultDrawing = false;
    repaint();
}

void ImageToggleButton::paint (juce::Graphics& g)
{
    if (! useDefaultDrawing)
    {
        const auto& image = FilmStrip::chooseSwitchImage (getToggleState(), isMouseOver (false), pressed, onImage,
                                                          offImage, hoverImage);
        if (image.isValid())
        {
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImage (image, getLocalBounds().toFloat());
        }
        return;
    }

    if (isMouseOver (false))
        CalvetDefaultLookAndFeel::drawHoverGlow (g, getWidth(), getHeight(),
                                                 CalvetDefaultLookAndFeel::findAccentColour (*this));
    juce::Button::paint (g);
}

void ImageToggleButton::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void ImageToggleButton::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void ImageToggleButton::mouseDown (const juce::MouseEvent& e)
{
    juce::Button::mouseDown (e);
    pressed = true;
    repaint();
}

void ImageToggleButton::mouseUp (const juce::MouseEvent& e)
{
    // The base class handles the click first, so click callbacks still see isPressed() as true;
    // the repaint follows once the flag is cleared.
    juce::Button::mouseUp (e);
    pressed = false;
    repaint();
}

} // namespace calvet
