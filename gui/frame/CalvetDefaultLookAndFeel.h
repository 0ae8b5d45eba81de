#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "gui/frame/TextFit.h"

namespace calvet
{

class PluginState;

/** The framework's look-and-feel for the editor: JUCE's dark V4 scheme with the
    system's own colour IDs and its own drawing for buttons, toggles, labels, combo-box
    text, rotary sliders, popup-menu items, value bubbles and the resize corner.

    It keeps a plain pointer back to the plug-in state that owns it (set right after
    creation), so drawing code can read editor properties such as "uiRatio". */
class CalvetDefaultLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Colour IDs of the system's own. Components look them up with findColour, so a
        component may override any of them with setColour. */
    enum ColourIds
    {
        accentColourId = 0xd56d,          ///< outlines, glows, widget text, value bars
        secondAccentColourId = 0xd56e,    ///< used instead of the accent where "Colour2" is true
        modulationRingColourId = 34,      ///< the knobs' modulation ring
        enableOnColourId = 234,           ///< on/off buttons while on
        enableOffColourId = 235,          ///< on/off buttons while off
        envelopePointColourId = 2000      ///< envelope editors' points
    };

    CalvetDefaultLookAndFeel();
    ~CalvetDefaultLookAndFeel() override;

    void setPluginState (PluginState* state) noexcept { pluginState = state; }
    PluginState* getPluginState() const noexcept { return pluginState; }

    //==============================================================================
    // Colour arithmetic shared by the widgets: per 8-bit channel, truncated; alpha kept.
    /** 255 - (255 - c) / (1 + amount) on red, green and blue. */
    static juce::Colour brighterBy (juce::Colour, float amount) noexcept;
    /** c / (1 + amount) on red, green and blue. */
    static juce::Colour darkerBy (juce::Colour, float amount) noexcept;

    /** The hover glow every widget that lights up under the mouse draws: a radial
        gradient from colour (alpha 102) at the integer centre to transparent white at
        (0.9 x width, 0.8 x height), over the whole area. */
    static void drawHoverGlow (juce::Graphics&, int width, int height, juce::Colour colour);

    /** The accent colour a component draws in: 0xd56e when its property "Colour2" is
        true, else 0xd56d. */
    static juce::Colour findAccentColour (const juce::Component&);

    /** True when the component and every parent are enabled. */
    static bool isShowingEnabled (const juce::Component&) noexcept;

    /** How far a switch's drawn box sits inside its bounds: 2 units at full size, growing to
        two screen pixels when drawn smaller (scale: screen pixels per unit), so an outline
        never merges with that of a neighbour touching the bounds. */
    static float switchBoxInset (float scale) noexcept { return juce::jmax (2.0f, 2.0f / juce::jmax (0.01f, scale)); }

    /** Where a text button's text goes in that font: inside the button less its corner
        indents, centred, at that height or smaller down to the legible minimum, on one
        line or two (drawButtonText draws exactly this). */
    static FittedText layoutButtonText (const juce::TextButton&, const juce::Font&);

    //==============================================================================
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;

    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

protected:
    /** Draws a text button's text in the given font (the two look-and-feels differ only
        in the font). */
    void drawButtonTextInFont (juce::Graphics&, juce::TextButton&, const juce::Font&, bool highlighted, bool down);

    PluginState* pluginState = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CalvetDefaultLookAndFeel)
};

} // namespace calvet
