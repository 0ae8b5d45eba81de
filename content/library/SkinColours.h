#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <array>

/** The ten interface colours a skin keeps in its "Skin Settings.txt", and how they are
    put on the look-and-feel. */
struct SkinColours
{
    static constexpr juce::uint32 fallbackMain = 0xffadff2f;

    juce::Colour main { fallbackMain }, logo { 0xff000000 }, popupBack { 0xff333333 }, popupText { 0xffffffff },
        keys { 0xfffffff0 }, keysOutline { 0xff1a1a1a }, envPoint { 0xffd3d3d3 }, enableOn { 0xff90ee90 },
        enableOff { 0xff333333 }, modulation { fallbackMain };

    /** Tab names and attribute names, in tab order, with the member each one edits. */
    struct Target { const char* tabName; const char* attribute; juce::Colour SkinColours::*colour; };
    static const std::array<Target, 10>& targets();

    /** The colours of an element read from "Skin Settings.txt"; null gives the defaults. */
    static SkinColours fromXml (const juce::XmlElement* element);
    /** Sets the ten attributes (existing ones in place, new ones in the fixed order). */
    void writeTo (juce::XmlElement& element) const;

    /** Puts every colour on the look-and-feel under the IDs the widgets read. */
    void applyTo (juce::LookAndFeel& lookAndFeel) const;
    /** Puts only the colour of one target on the look-and-feel. */
    void applyTarget (juce::LookAndFeel& lookAndFeel, int targetIndex) const;

    static juce::Colour contrasting (juce::Colour c, float amount);
};

/** Recolours every pixel of an image to colour, keeping each pixel's alpha. */
void tintImage (juce::Image& image, juce::Colour colour);
