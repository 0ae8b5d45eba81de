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
    g.setColour (fill);
    g.fillEllipse (disc);
    g.setColour (outline);
    g.drawEllipse (disc, 2.0f);
}
