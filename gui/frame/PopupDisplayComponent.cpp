/*
 * Sizes and paints a one-line text bubble beside a slider, with font and placement taken once from
 * the slider's look-and-feel.
 */
#include "gui/frame/PopupDisplayComponent.h"

namespace calvet
{

PopupDisplayComponent::PopupDisplayComponent (juce::Slider& s)
    : owner (&s), font (s.getLookAndFeel().getSliderPopupFont (s))
{
    setAlwaysOnTop (true);
    setAllowedPlacement (s.getLookAndFeel().getSliderPopupPlacement (s));
    setLookAndFeel (&s.getLookAndFeel());
}

PopupDisplayComponent::~PopupDisplayComponent()
{
    setLookAndFeel (nullptr);
}

void PopupDisplayComponent::updatePosition (const juce::String& newText)
{
    // Stored first, as setPosition asks getContentSize for the size of this text.
    text = newText;
    if (owner != nullptr && (getParentComponent() != nullptr || isOnDesktop()))
        juce::BubbleComponent::setPosition (owner.getComponent(), 10);
    repaint();
}

void PopupDisplayComponent::getContentSize (int& w, int& h)
{
    // Rounded up so that the text keeps its last fraction of a pixel: 40.3 becomes 41, and 53 with
    // the margin.
    w = (int) std::ceil (font.getStringWidthFloat (text)) + 12;
    h = (int) (font.getHeight() * 1.5f);
}

void PopupDisplayComponent::paintContent (juce::Graphics& g, int w, int h)
{
    g.setFont (font);
    // With the slider gone, the bubble looks up the colour itself.
    g.setColour (owner != nullptr ? owner->findColour (juce::TooltipWindow::textColourId, true)
                                  : findColour (juce::TooltipWindow::textColourId));
    g.drawFittedText (text, 0, 0, w, h, juce::Justification::centred, 1);
}

} // namespace calvet
