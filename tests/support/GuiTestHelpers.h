#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Small helpers for headless widget tests: synthetic mouse events delivered by calling
    a component's handlers directly, and painting a component into an image. */
namespace vardextest
{
/** A mouse event at (x, y) of component c (the event component unless one is given).
    downPos is where the press happened (defaults to the event position). */
inline juce::MouseEvent mouseAt (juce::Component& c, float x, float y,
                                 juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                 bool wasDragged = false, juce::Component* eventComponent = nullptr,
                                 std::optional<juce::Point<float>> downPos = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> position (x, y);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             eventComponent != nullptr ? eventComponent : &c, &c, now,
                             downPos.value_or (position), now, clicks, wasDragged);
}

inline juce::MouseEvent rightMouseAt (juce::Component& c, float x, float y)
{
    return mouseAt (c, x, y, juce::ModifierKeys::rightButtonModifier);
}

/** c painted (with its children) into a cleared ARGB image of its size. */
inline juce::Image paintToImage (juce::Component& c, juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    g.fillAll (background);
    c.paintEntireComponent (g, false);
    return image;
}

/** True when some pixel of area differs from colour by more than tolerance in a channel. */
inline bool anyPixelDiffers (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 8)
{
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (std::abs (p.getRed() - colour.getRed()) > tolerance || std::abs (p.getGreen() - colour.getGreen()) > tolerance
                || std::abs (p.getBlue() - colour.getBlue()) > tolerance
                || std::abs (p.getAlpha() - colour.getAlpha()) > tolerance)
                return true;
        }
    return false;
}
} // namespace vardextest
