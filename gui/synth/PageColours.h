#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look-and-feel colour IDs the synth pages draw with, and the colours used while a
    look-and-feel (a test's, or one that is still being set up) has not defined them. */
namespace PageColours
{
    constexpr int mainColourId = 0xd56d;        // the skin's main colour: outlines, curves, captions
    constexpr int modulationRingId = 34;
    constexpr int onOffOnId = 234;
    constexpr int onOffOffId = 235;
    constexpr int envelopePointId = 2000;

    inline juce::Colour defaultFor (int colourId)
    {
        switch (colourId)
        {
            case envelopePointId: return juce::Colour (0xff3a3f47);
            case onOffOffId:      return juce::Colour (0xffb8bcc2);
            default:              return juce::Colour (0xffd6383b); // the accent red
        }
    }

    /** The component's colour for the ID, else the look-and-feel's, else the default. */
    inline juce::Colour find (const juce::Component& c, int colourId)
    {
        if (c.isColourSpecified (colourId) || c.getLookAndFeel().isColourSpecified (colourId))
            return c.findColour (colourId);
        return defaultFor (colourId);
    }
}
