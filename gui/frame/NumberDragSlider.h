#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A slider shown as its value truncated to a whole number, changed by dragging up
    and down (polyphony, pitch-bend range). Range and value come from the binding. */
class NumberDragSlider : public juce::Slider
{
public:
    NumberDragSlider();

    /** Draws a 1-pixel outline in the text colour. */
    bool showOutline = false;

    /** The text shown for a value: truncated toward zero (-0.7 shows 0, 3.9 shows 3). */
    static juce::String textForValue (double value);

    void paint (juce::Graphics&) override;
    void mouseDrag (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NumberDragSlider)
};
