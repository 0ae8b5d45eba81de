#pragma once

#include "gui/frame/CalvetDefaultLookAndFeel.h"

/** The product's look-and-feel: the framework one with the product colours, larger
    fonts, and its own bar-slider, button, toggle and tooltip drawing. The processor
    puts it into the plug-in state in place of the framework's default one; the skin's
    colour settings overwrite many of its colours at run time. */
class VardexLookAndFeel : public calvet::CalvetDefaultLookAndFeel
{
public:
    /** The product's light colour, the accent until a skin sets its own. */
    static constexpr juce::uint32 lightColour = 0xfff0ffff;

    VardexLookAndFeel();
    ~VardexLookAndFeel() override;

    int getMinimumScrollbarThumbSize (juce::ScrollBar&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    /** Where a switch's caption goes: inside its box with a margin, at min (0.75 x height,
        30) (or its page's one caption height) or smaller down to the legible minimum, on
        one line or two (drawToggleButton
        draws exactly this; scale is the screen pixels per unit it draws at). */
    static calvet::FittedText layoutToggleText (const juce::ToggleButton&, float scale = 1.0f);
    /** A button property that makes the button one of a page's boxes of one size: the
        buttons of one parent that carry it draw their captions at one height, switches and
        push buttons alike, the largest at which each caption fits its own box at the scale
        they are drawn at (the two kinds have different boxes and fonts of their own). */
    static const juce::Identifier sameCaptionHeightId;
    /** The font of a push button's caption as drawButtonText draws it at that scale. */
    static juce::Font buttonCaptionFont (const juce::TextButton&, float scale = 1.0f);
    /** The drawn box of a switch: (2, 2, width - 4, height - 4) at full size. Drawn smaller,
        the inset grows to two screen pixels, so the outline never merges with the outline
        of a neighbour that touches the switch's bounds. */
    static juce::Rectangle<float> toggleBox (int width, int height, float scale = 1.0f) noexcept;

    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    /** Bold, floor (30 x "uiRatio") high: the value bubble keeps its size on screen
        whatever the editor's scale. */
    juce::Font getSliderPopupFont (juce::Slider&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VardexLookAndFeel)
};
