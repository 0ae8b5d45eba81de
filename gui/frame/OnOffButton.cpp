#include "gui/frame/OnOffButton.h"
#include "gui/frame/CalvetDefaultLookAndFeel.h"

using calvet::CalvetDefaultLookAndFeel;

OnOffButton::OnOffButton()
{
    setTooltip ("Enable or disable");
    setRepaintsOnMouseActivity (true);
}

juce::Rectangle<int> OnOffButton::discBounds (int width, int height, bool hovered) noexcept
{
    const int cx = width / 2, cy = height / 2, half = hovered ? 12 : 10;
    return { cx - half, cy - half, 2 * half, 2 * half };
}

juce::Rectangle<float> OnOffButton::wellBounds (int width, int height, float scale) noexcept
{
    // Inside the selected tab's filled box, whose inset grows in a smaller window.
    const float inset = CalvetDefaultLookAndFeel::switchBoxInset (scale) + 2.0f;
    const float side = juce::jmax (28.0f, (float) juce::jmin (width, height) - 2.0f * inset);
    return juce::Rectangle<float> (side, side).withCentre ({ (float) width * 0.5f, (float) height * 0.5f });
}

void OnOffButton::paintButton (juce::Graphics& g, bool, bool)
{
    const bool hovered = isMouseOver();
    auto fill = findColour (getToggleState() ? CalvetDefaultLookAndFeel::enableOnColourId
                                             : CalvetDefaultLookAndFeel::enableOffColourId);
    auto outline = findColour (CalvetDefaultLookAndFeel::accentColourId);

    if (highlighted)
    {
        outline = juce::Colours::black.withBrightness (0.2f);
        if (hovered)
            fill = fill.brighter (0.1f);
    }

    const auto disc = discBounds (getWidth(), getHeight(), hovered).toFloat();
    if (highlighted)
    {
        // The selected tab is filled in the accent, often the skin's "on" colour too: the
        // disc sits in a dark well there, as the other tabs' discs sit on their dark
        // panel, so a lit disc reads as lit rather than as a ring around a hole.
        g.setColour (outline);
        g.fillRoundedRectangle (wellBounds (getWidth(), getHeight(), g.getInternalContext().getPhysicalPixelScaleFactor()),
                                4.0f);
    }
    g.setColour (fill);
    g.fillEllipse (disc);
    g.setColour (outline);
    g.drawEllipse (disc, 2.0f);
}
