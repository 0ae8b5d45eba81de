/*
 * Draws a rotary slider as a centred whole number without a text box, and lets vertical drags
 * change it. Painting and dragging both ask isShowingEnabled, so the look and the response to a
 * drag agree.
 */
#include "gui/frame/NumberDragSlider.h"
#include "gui/frame/CalvetDefaultLookAndFeel.h"

using calvet::CalvetDefaultLookAndFeel;

NumberDragSlider::NumberDragSlider() : juce::Slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox)
{
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
}

juce::String NumberDragSlider::textForValue (double value)
{
    // Casting NaN or an infinity to int64 is undefined behaviour, so these show as 0.
    if (! std::isfinite (value))
        return "0";
    return juce::String ((juce::int64) value);
}

void NumberDragSlider::paint (juce::Graphics& g)
{
    const bool enabled = CalvetDefaultLookAndFeel::isShowingEnabled (*this);
    const auto fill = findColour (juce::Slider::rotarySliderFillColourId);

    if (enabled && isMouseOverOrDragging (true))
        CalvetDefaultLookAndFeel::drawHoverGlow (g, getWidth(), getHeight(),
                                                 findColour (CalvetDefaultLookAndFeel::accentColourId));

    const auto textColour = fill.withAlpha ((juce::uint8) (enabled ? 255 : 204));
    g.setColour (textColour);
    g.setFont (juce::Font (24.0f));
    g.drawText (textForValue (getValue()), getLocalBounds(), juce::Justification::centred, true);

    if (enabled)
    {
        if (showOutline)
            g.drawRect (getLocalBounds(), 1);
    }
    else
    {
        // Laid over the number after it is drawn, so the half-transparent black dims text and
        // background alike.
        g.fillAll (juce::Colour (0x80000000));
    }
}

void NumberDragSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (CalvetDefaultLookAndFeel::isShowingEnabled (*this))
        juce::Slider::mouseDrag (e);
}
