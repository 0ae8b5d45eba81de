/*
 * Draws a slider's value as a response curve, rebuilt from the current value and size at each
 * paint.
 */
#include "gui/frame/CurveSlider.h"
#include "gui/frame/CalvetDefaultLookAndFeel.h"

using calvet::CalvetDefaultLookAndFeel;

CurveSlider::CurveSlider() : juce::Slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox)
{
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
}

juce::Path CurveSlider::curvePath (double value, int width, int height)
{
    const int W = width - 4, H = height - 4, span = W - 2;

    juce::Path p;
    p.startNewSubPath (2.0f, (float) H);

    float v = (float) value;
    if (! std::isfinite (v))
        v = 0.5f;
    // The limits keep k finite and below 0, so the divisor in the loop stays above 0; v = 1 would
    // give 0 / 0 at t = 0.
    v = juce::jmax (juce::jmin (v, 0.999f), 0.005f);
    const float k = 1.0f - 1.0f / v;

    for (int i = 0; i < span; ++i)
    {
        const float t = (float) i / (float) span;
        // The curve passes through v at half width: v = 0.8 gives k = -0.25 and c = 0.5 / 0.625 =
        // 0.8.
        const float c = t / ((t - 1.0f) * k + t);
        p.lineTo ((float) (i + 2), (float) H - (float) (H - 2) * c);
    }

    // The loop stops short of t = 1, so the end point is added here.
    p.lineTo ((float) W, 2.0f);
    return p;
}

void CurveSlider::paint (juce::Graphics& g)
{
    if (isMouseOverOrDragging (true))
        CalvetDefaultLookAndFeel::drawHoverGlow (g, getWidth(), getHeight(),
                                                 findColour (CalvetDefaultLookAndFeel::accentColourId));

    g.setColour (findColour (CalvetDefaultLookAndFeel::accentColourId));
    g.strokePath (curvePath (getValue(), getWidth(), getHeight()),
                  juce::PathStrokeType (4.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
