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

/** A click as the pointer makes it: a press and a release at (5, 5) of c, through its own
    handlers. */
inline void pressAndRelease (juce::Component& c)
{
    const auto event = mouseAt (c, 5.0f, 5.0f);
    c.mouseDown (event);
    c.mouseUp (event);
}

/** The section headings of a combo box's menu, top to bottom. */
inline juce::StringArray sectionHeadings (juce::ComboBox& box)
{
    juce::StringArray headings;
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
        if (it.getItem().isSectionHeader)
            headings.add (it.getItem().text);
    return headings;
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

/** The colours c draws its text in, read off c painted alone onto nothing: the colours of its
    most opaque pixels (the glyphs' cores, where no edge blends), as hex ARGB, sorted and
    joined by spaces; empty when c draws nothing. For a component whose own background is
    transparent, such as a text editor whose only ink is its text. */
inline juce::String inkColoursOf (juce::Component& c)
{
    const auto image = paintToImage (c);
    int mostOpaque = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            mostOpaque = juce::jmax (mostOpaque, (int) image.getPixelAt (x, y).getAlpha());
    juce::StringArray colours;
    if (mostOpaque > 0)
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto p = image.getPixelAt (x, y); p.getAlpha() == mostOpaque)
                    colours.addIfNotAlreadyThere (p.toDisplayString (true));
    colours.sort (true);
    return colours.joinIntoString (" ");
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
/** Counts a component's repaint requests without a screen: installed as the component's
    cached image (which the component owns and deletes), it sees every repaint of the
    component itself and of children that reaches it, and stops it there. While it is
    installed the component paints through it, so use it only to count. */
struct RepaintCounter : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++count; return false; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return false; }
    void releaseResources() override {}
    int count = 0;
};

/** Makes c visible (a hidden component repaints nothing) and starts counting from zero. */
inline RepaintCounter& countRepaints (juce::Component& c)
{
    c.setVisible (true);
    auto* counter = new RepaintCounter();
    c.setCachedComponentImage (counter);
    counter->count = 0;
    return *counter;
}
} // namespace vardextest
