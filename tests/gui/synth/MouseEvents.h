#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace mouse
{
/** A mouse event on the component at a local position, as JUCE would deliver it. */
inline juce::MouseEvent at (juce::Component& c, float x, float y,
                            juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, mods, 1.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, now, { x, y }, now, clicks, false);
}
inline juce::ModifierKeys left()  { return juce::ModifierKeys::leftButtonModifier; }
inline juce::ModifierKeys right() { return juce::ModifierKeys::rightButtonModifier; }
}
