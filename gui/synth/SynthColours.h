#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace calvet
{

/** Colour IDs of the system's own that the synth panels draw with. */
namespace SynthColourIds
{
    constexpr int accent = 0xd56d;
    constexpr int secondAccent = 0xd56e;
    constexpr int envelopePoint = 2000;
}

/** A colour a component looks up by ID; the fallback stands in while neither the component
    nor its look-and-feel defines the ID (a panel shown before the skin is loaded). */
inline juce::Colour findPanelColour (const juce::Component& component, int colourId, juce::Colour fallback)
{
    if (component.isColourSpecified (colourId) || component.getLookAndFeel().isColourSpecified (colourId))
        return component.findColour (colourId);

    return fallback;
}

/** The accent red of the factory skin, used until a look-and-feel defines the accent. */
inline juce::Colour accentColourOf (const juce::Component& c)
{
    return findPanelColour (c, SynthColourIds::accent, juce::Colour (0xffd8323c));
}

inline juce::Colour envelopePointColourOf (const juce::Component& c)
{
    return findPanelColour (c, SynthColourIds::envelopePoint, juce::Colour (0xff3a3f47));
}

} // namespace calvet
