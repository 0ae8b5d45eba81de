#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A slider shown as the shape of a response curve (the velocity curve): 0.5 is the
    straight diagonal, larger values bend the curve up early, smaller ones late. */
class CurveSlider : public juce::Slider
{
public:
    CurveSlider();

    /** The curve for value in a slider of the given size, as painted. */
    static juce::Path curvePath (double value, int width, int height);

    void paint (juce::Graphics&) override;
    void resized() override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurveSlider)
};
