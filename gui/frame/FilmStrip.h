#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace calvet
{

/** Skin images for widgets: film strips (a knob face per value, frames stacked top to
    bottom or left to right) and the three images of a switch. Pure functions, so the
    frame choice is testable without painting. */
namespace FilmStrip
{
/** The frame shown for a value at proportion p (0..1) of its range:
    min (trunc (p x (frames - 1)), frames - 1), and never below 0. */
int frameForProportion (double proportion, int numFrames) noexcept;

/** The source rectangle of frame in a strip of the given size. Vertical strips use
    frame height = stripHeight / frames (whole pixels) and never start below
    stripHeight - frameHeight; horizontal ones start at frame x stripWidth / frames. */
juce::Rectangle<int> frameSource (juce::Rectangle<int> stripBounds, int numFrames, int frame, bool vertical) noexcept;

/** Draws frame of strip scaled into destination with high-quality resampling; an
    invalid strip draws nothing. */
void drawFrame (juce::Graphics&, const juce::Image& strip, int numFrames, int frame, bool vertical,
                juce::Rectangle<int> destination);

/** The image a skinned switch shows: the on image while on; else the hover image while
    hovered, not pressed and valid; else the off image. */
const juce::Image& chooseSwitchImage (bool isOn, bool isHovered, bool isPressed, const juce::Image& onImage,
                                      const juce::Image& offImage, const juce::Image& hoverImage) noexcept;
} // namespace FilmStrip

} // namespace calvet
