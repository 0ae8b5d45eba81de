#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace calvet
{

/** The bubble that shows a slider's value text next to it while the mouse is over it.
    The parameter binding creates it on mouse enter, updates it on every value change
    and deletes it on mouse exit. Drawn by the owner's look-and-feel (drawBubble). */
class PopupDisplayComponent : public juce::BubbleComponent
{
public:
    explicit PopupDisplayComponent (juce::Slider& owner);
    ~PopupDisplayComponent() override;

    /** Shows text and places the bubble 10 pixels from the owner. */
    void updatePosition (const juce::String& text);

    const juce::String& getText() const noexcept { return text; }
    const juce::Font& getFont() const noexcept { return font; }

    void getContentSize (int& w, int& h) override;
    void paintContent (juce::Graphics&, int w, int h) override;

private:
    // The bubble may outlive its slider for a moment (an editor closing under the mouse).
    juce::Component::SafePointer<juce::Slider> owner;
    juce::Font font;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupDisplayComponent)
};

} // namespace calvet
