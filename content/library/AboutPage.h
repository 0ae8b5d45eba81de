#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The About page laid over the main screen: a dark veil, a light panel with the product
    logo, the version and the credits, and an "X" that takes the page away again. All
    places are fractions of the page's size. */
class AboutPage : public juce::Component,
                  public juce::Button::Listener
{
public:
    AboutPage();
    ~AboutPage() override;

    juce::Button& getCloseButton() noexcept { return closeButton; }
    const juce::Image& getLogo() const noexcept { return logo; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

private:
    juce::TextButton closeButton;
    juce::Image logo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutPage)
};
