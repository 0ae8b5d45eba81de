/*
 * Sets the default colours and draws buttons, switches, bar sliders and tooltips. A caption's font
 * height starts from the height of its button; captionHeight may then lower it to the smallest
 * that a group of marked siblings needs. Measuring and drawing go through the same layout
 * functions, so a size worked out beforehand matches what is painted. Switch boxes depend on the
 * physical pixel scale, which the drawing methods take from the graphics context and pass down.
 */
#include "gui/frame/VardexLookAndFeel.h"
#include "core/PluginState.h"
#include <juce_audio_utils/juce_audio_utils.h>

namespace
{
// Serves both getTooltipBounds and drawTooltip, so the window is sized for the very lines that are
// drawn. Text wraps between words at no more than 800 wide, with lines of similar length. The
// colour has no effect on the size.
juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.setWordWrap (juce::AttributedString::byWord);
    s.append (text, juce::Font (14.0f), colour);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, 800.0f);
    return layout;
}
} // namespace

VardexLookAndFeel::VardexLookAndFeel()
{
    const juce::Colour light (lightColour);

    setColour (accentColourId, light);
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colours::black.withBrightness (0.08f));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colours::black.brighter (0.2f));
    setColour (juce::ScrollBar::thumbColourId, light);
    // The cast selects the overload that counts alpha from 0 to 255; 102 is 40 percent opaque.
    setColour (juce::ScrollBar::backgroundColourId, light.withAlpha ((juce::uint8) 102));
    setColour (juce::TooltipWindow::textColourId, light);
    setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (0xff484848));
    setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xff484848));
    setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xff000000));
    setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff808080));
    setColour (juce::TextButton::buttonOnColourId, light);
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff808080));
    // Captions of switched-on toggles are drawn over a box filled with the light colour, hence the
    // contrast.
    setColour (juce::ToggleButton::textColourId, light.contrasting());
    setColour (juce::Label::textColourId, light.withAlpha ((juce::uint8) 204));
    setColour (juce::MidiKeyboardComponent::whiteNoteColourId, juce::Colour (0xfffffff0));
    setColour (juce::Slider::thumbColourId, light);
    setColour (modulationRingColourId, light);

    // Until a skin sets them: on/off buttons in the red of values, off in grey;
    // envelope points in the light colour.
    setColour (enableOnColourId, juce::Colour (0xffe0302a));
    setColour (enableOffColourId, juce::Colour (0xff808080));
    setColour (envelopePointColourId, light);
}

VardexLookAndFeel::~VardexLookAndFeel() = default;

int VardexLookAndFeel::getMinimumScrollbarThumbSize (juce::ScrollBar&)
{
    return 30;
}

void VardexLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool highlighted, bool down)
{
    const auto accent = button.findColour (accentColourId);
    if (highlighted)
        drawHoverGlow (g, button.getWidth(), button.getHeight(), accent);

    // Only an outline is drawn, after the glow so that it stays on top; pressing the button shows
    // as a darker line.
    g.setColour (down ? darkerBy (accent, 0.4f) : accent);
    g.drawRect (button.getLocalBounds(), 1);
}

// Marks the buttons of one parent that share a caption height. Only the presence of the property
// is tested, so setting it to false still joins the group; it has to be removed to leave.
const juce::Identifier VardexLookAndFeel::sameCaptionHeightId ("sameCaptionHeight");

namespace
{
// Grows with the button up to a height of 40, where the limit of 32 takes over: a button 30 high
// gets 24.
float buttonFontHeight (int buttonHeight) { return juce::jmin (0.8f * (float) buttonHeight, 32.0f); }
float switchFontHeight (int switchHeight) { return juce::jmin (0.75f * (float) switchHeight, 30.0f); }

// Fits the caption inside the switch's box on one or two lines. The height of the font passed in
// is the upper limit, and the result may be smaller.
calvet::FittedText layoutSwitchCaption (const juce::ToggleButton& button, const juce::Font& font, float scale)
{
    // The caption keeps clear of the box's outline (or of the filled box's edge).
    const auto box = VardexLookAndFeel::toggleBox (button.getWidth(), button.getHeight(), scale);
    // A box 20 high leaves 6 at each side; from 40 upwards the margin stays at 12.
    const float margin = juce::jlimit (4.0f, 12.0f, 0.3f * box.getHeight());
    const auto area = box.reduced (margin, 2.0f);

    auto rules = calvet::legibleTextRules (font.getHeight(), 2);
    // Stricter than the default of 0.75, so a long caption wraps or gets smaller sooner instead of
    // being squeezed as far.
    rules.minimumHorizontalScale = 0.85f;
    return calvet::fitText (button.getButtonText(), font, area, juce::Justification::centred, rules);
}

/** The height a caption takes in its own box by its own kind's rule. */
float ownCaptionHeight (const juce::Component& c, float scale)
{
    // Starts from the plain height rule and not from captionHeight, which calls this function for
    // each marked sibling and would otherwise recurse without end.
    if (auto* toggle = dynamic_cast<const juce::ToggleButton*> (&c))
        return layoutSwitchCaption (*toggle, juce::Font (switchFontHeight (toggle->getHeight())), scale).fontHeight;
    if (auto* text = dynamic_cast<const juce::TextButton*> (&c))
        return VardexLookAndFeel::layoutButtonText (*text, juce::Font (buttonFontHeight (text->getHeight()))).fontHeight;
    // Zero would win the minimum in captionHeight and shrink the whole group, so the mark belongs
    // on toggle and text buttons only.
    return 0.0f;
}

/** The caption height of a button that shares one with its siblings (the smallest of their
    own heights at this scale: a switch's box shrinks as the editor is drawn smaller, its
    inset being counted in screen pixels), else its own font height. */
float captionHeight (const juce::Component& button, float ownFontHeight, float scale)
{
    auto* parent = button.getParentComponent();
    if (parent == nullptr || ! button.getProperties().contains (VardexLookAndFeel::sameCaptionHeightId))
        return ownFontHeight;

    float height = ownFontHeight;
    // The button is among its parent's children, so its own fit counts too. With fits of 30, 26
    // and 22, all three captions are drawn at 22. The group is measured again on each call, so a
    // changed text or size needs no bookkeeping.
    for (auto* sibling : parent->getChildren())
        if (sibling->getProperties().contains (VardexLookAndFeel::sameCaptionHeightId))
            height = juce::jmin (height, ownCaptionHeight (*sibling, scale));
    return height;
}
} // namespace

// Knows only the button's height; the height shared with siblings comes in through
// buttonCaptionFont.
juce::Font VardexLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return juce::Font (buttonFontHeight (buttonHeight));
}

juce::Font VardexLookAndFeel::buttonCaptionFont (const juce::TextButton& button, float scale)
{
    return juce::Font (captionHeight (button, buttonFontHeight (button.getHeight()), scale));
}

void VardexLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    // A text button needs the scale too, because its group may contain switches whose boxes depend
    // on it.
    drawButtonTextInFont (g, button, buttonCaptionFont (button, g.getInternalContext().getPhysicalPixelScaleFactor()),
                          highlighted, down);
}

juce::Rectangle<float> VardexLookAndFeel::toggleBox (int width, int height, float scale) noexcept
{
    // The inset is at most a quarter of the shorter side, so at least half of the box remains: a
    // switch 20 high keeps a box of 10 or more.
    const float inset = juce::jmin (switchBoxInset (scale), 0.25f * (float) juce::jmin (width, height));
    return juce::Rectangle<float> ((float) width, (float) height).reduced (inset);
}

calvet::FittedText VardexLookAndFeel::layoutToggleText (const juce::ToggleButton& button, float scale)
{
    // The shared height is only the limit for this layout; the caption is still fitted to this
    // button's own box.
    return layoutSwitchCaption (button, juce::Font (captionHeight (button, switchFontHeight (button.getHeight()), scale)),
                                scale);
}

void VardexLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const int width = button.getWidth(), height = button.getHeight();
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto box = toggleBox (width, height, scale);

    const auto c = button.findColour (juce::TextButton::buttonOnColourId);
    g.setColour (c);

    // The caption is drawn last in whatever colour is then current: the text colour over the
    // filled box, or the outline's colour when the switch is off.
    if (button.getToggleState())
    {
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (button.findColour (juce::ToggleButton::textColourId));
    }
    else
    {
        if (highlighted)
        {
            drawHoverGlow (g, width, height, button.findColour (accentColourId));
            // The glow draws into the same graphics context, so the colour is set again for the
            // outline and caption.
            g.setColour (c);
        }
        g.drawRect (box, 1.0f);
    }

    layoutToggleText (button, scale).draw (g);
}

juce::Font VardexLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return juce::Font (22.0f);
}

juce::Font VardexLookAndFeel::getLabelFont (juce::Label&)
{
    return juce::Font (28.0f);
}

void VardexLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                          juce::Slider& slider)
{
    const bool horizontalBar = style == juce::Slider::LinearBar;
    // Only the two bar styles are drawn here; the others combine the JUCE V3 track with the V2
    // thumb.
    if (! horizontalBar && style != juce::Slider::LinearBarVertical)
    {
        juce::LookAndFeel_V3::drawLinearSliderBackground (g, x, y, width, height, sliderPos, minSliderPos,
                                                          maxSliderPos, style, slider);
        juce::LookAndFeel_V2::drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos,
                                                     style, slider);
        return;
    }

    auto c = slider.findColour (accentColourId);
    if (! isShowingEnabled (slider))
        c = c.withSaturation (juce::jmin (1.0f, c.getSaturation() * 0.5f));
    // Keeps 80 percent of the colour's own opacity: 255 becomes 204.
    c = c.withAlpha ((juce::uint8) juce::jmin (juce::roundToInt ((float) c.getAlpha() * 0.8f), 255));

    // A horizontal bar fills from x to the value. A vertical one fills from the value down to
    // height + 1: with a height of 100 and sliderPos at 40 it is 61 tall.
    const auto bar = horizontalBar
                         ? juce::Rectangle<float> ((float) x, (float) y, sliderPos - (float) x, (float) height)
                         : juce::Rectangle<float> ((float) x, sliderPos, (float) width, (float) height + 1.0f - sliderPos);

    // The gradient spans the slider's height and not the bar's, so the shades stay in place while
    // the value moves.
    g.setGradientFill (juce::ColourGradient (darkerBy (c, 0.08f), 0.0f, 0.0f, brighterBy (c, 0.08f), 0.0f,
                                             (float) height, false));
    g.fillRect (bar);

    // A darker line, one unit thick, marks the value: just past the end of a horizontal bar, or
    // along the top of a vertical one.
    g.setColour (darkerBy (c, 0.2f));
    if (horizontalBar)
        g.fillRect (juce::Rectangle<float> (sliderPos, (float) y, 1.0f, (float) height));
    else
        g.fillRect (juce::Rectangle<float> ((float) x, sliderPos, (float) width, 1.0f));
}

juce::Font VardexLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    double ratio = 1.0;
    if (pluginState != nullptr)
    {
        const auto v = pluginState->getProperty ("uiRatio");
        // Without a plugin state, or with a property that is not a number, the ratio stays 1 and
        // the font is 30 high.
        if (v.isDouble() || v.isInt() || v.isInt64())
            ratio = (double) v;
    }
    // Rounded down before limiting: a ratio of 0.75 gives 22, and one so small that it rounds to 0
    // still gives a positive height.
    const auto height = juce::jlimit (0.1, 10000.0, std::floor (30.0 * ratio));
    return juce::Font ((float) height, juce::Font::bold);
}

juce::Rectangle<int> VardexLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> p,
                                                          juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltipText (tipText, juce::Colours::black);
    const int w = (int) (layout.getWidth() + 14.0f);
    const int h = (int) (layout.getHeight() + 6.0f);

    // The tip opens towards the middle of the parent. In one 1000 wide, a tip 200 wide starts at
    // 488 for a pointer at 700, and at 324 for a pointer at 300.
    const int x = p.x > parentArea.getCentreX() ? p.x - (w + 12) : p.x + 24;
    const int y = p.y > parentArea.getCentreY() ? p.y - (h + 16) : p.y + 20;
    // Near an edge the tip is moved back inside, and one larger than the parent is cut to its
    // size.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void VardexLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> bounds (0.0f, 0.0f, (float) width, (float) height);

    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, 5.0f);

    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    // The half-unit inset keeps the whole stroke inside the bounds.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 5.0f, 1.0f);

    // The text is centred, so the 14 and 6 added in getTooltipBounds become margins of about 7 at
    // the sides and 3 above and below.
    layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId)).draw (g, bounds);
}
