/*
 * Draws the editor's standard widgets for JUCE, which calls these overrides with a Graphics
 * context, the widget and its mouse state. The constructor fills in the colour table. Most drawing
 * code then looks its colours up through the widget, so a colour set on one component wins over
 * the table, while popup-menu items and the resize corner have no such widget and ask the
 * look-and-feel itself. Hover and press shades come from brighterBy and darkerBy, and button text
 * goes through layoutButtonText, so measuring and painting share one layout.
 */
#include "gui/frame/CalvetDefaultLookAndFeel.h"

namespace calvet
{

CalvetDefaultLookAndFeel::CalvetDefaultLookAndFeel()
    : juce::LookAndFeel_V4 (juce::LookAndFeel_V4::getDarkColourScheme())
{
    // One typeface everywhere, the same on every machine that has it (the editor's
    // screenshots and tests compare drawn text).
    setDefaultSansSerifTypefaceName ("DejaVu Sans");

    // Both accents start as the same red, so the "Colour2" property changes nothing visible until
    // one of the two IDs is given another colour.
    setColour (accentColourId, juce::Colour (0xffff0000));
    setColour (secondAccentColourId, juce::Colour (0xffff0000));
    // Only the red, green and blue of this entry reach the knobs: drawRotarySlider replaces the
    // alpha with its own.
    setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0x80ff0000));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xffff0000));
    setColour (juce::Label::textColourId, juce::Colour (0xccff0000));
    // Black is dark, so contrasting overlays white at 20 percent, which gives a dark grey rather
    // than pure black.
    setColour (juce::AlertWindow::backgroundColourId, juce::Colours::black.contrasting (0.2f));
    setColour (juce::AlertWindow::outlineColourId, juce::Colour (0xff000000));
    setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (0xff333333));
    setColour (juce::TooltipWindow::textColourId, juce::Colour (0xffffffff));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xffff0000));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffff0000));
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xffff0000));
    setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0x66ff0000));
}

CalvetDefaultLookAndFeel::~CalvetDefaultLookAndFeel() = default;

//==============================================================================
juce::Colour CalvetDefaultLookAndFeel::brighterBy (juce::Colour c, float amount) noexcept
{
    return c.brighter (amount);
}

juce::Colour CalvetDefaultLookAndFeel::darkerBy (juce::Colour c, float amount) noexcept
{
    return c.darker (amount);
}

// The distance between the gradient's two points is its radius. At 100 x 100 they are (50, 50) and
// (90, 80), so the glow fades out 50 pixels from the centre and the corners stay clear.
void CalvetDefaultLookAndFeel::drawHoverGlow (juce::Graphics& g, int width, int height, juce::Colour colour)
{
    g.setGradientFill (juce::ColourGradient (colour.withAlpha ((juce::uint8) 102),
                                             (float) (width / 2), (float) (height / 2),
                                             juce::Colour (0x00ffffff),
                                             (float) width * 0.9f, (float) height * 0.8f, true));
    g.fillRect (0, 0, width, height);
}

juce::Colour CalvetDefaultLookAndFeel::findAccentColour (const juce::Component& c)
{
    const bool second = (bool) c.getProperties().getWithDefault ("Colour2", false);
    return c.findColour (second ? secondAccentColourId : accentColourId);
}

// One disabled ancestor is enough for false, so a toggle or knob inside a disabled panel is drawn
// dimmed although its own flag is still on.
bool CalvetDefaultLookAndFeel::isShowingEnabled (const juce::Component& c) noexcept
{
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
        if (! p->isEnabled())
            return false;
    return true;
}

//==============================================================================
void CalvetDefaultLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                     bool highlighted, bool down)
{
    // Pressed is tested before highlighted because a button under the mouse is usually both. Pure
    // red becomes (182, 0, 0) when pressed and (255, 72, 72) when hovered. Only a one-pixel
    // outline is drawn, so whatever lies behind the button shows through.
    auto colour = button.findColour (accentColourId);
    if (down)
        colour = darkerBy (colour, 0.4f);
    else if (highlighted)
        colour = brighterBy (colour, 0.4f);

    g.setColour (colour);
    g.drawRect (button.getLocalBounds(), 1);
}

// The 15-unit cap takes effect from a height of 25; a button 20 high gets a 12-unit font.
juce::Font CalvetDefaultLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return juce::Font (juce::jmin (0.6f * (float) buttonHeight, 15.0f));
}

// The font comes from the virtual getTextButtonFont, so a subclass that overrides only that method
// changes the text size without touching the drawing.
void CalvetDefaultLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    drawButtonTextInFont (g, button, getTextButtonFont (button, button.getHeight()), highlighted, down);
}

// For a 100 x 24 button with a 14.4 font, yIndent is 4, corner 12 and fontHeight 10. Each free
// side is then indented by min(12 / 2 + 2, 10) = 8, leaving the text an area of 84 x 16 at (8, 4).
FittedText CalvetDefaultLookAndFeel::layoutButtonText (const juce::TextButton& button, const juce::Font& font)
{
    const int width = button.getWidth(), height = button.getHeight();
    const int yIndent = juce::jmin (juce::roundToInt (0.3f * (float) height), 4);
    const int corner = juce::jmin (width, height) / 2;
    const int fontHeight = juce::roundToInt (0.7f * font.getHeight());
    // A side joined to a neighbouring button takes the smaller indent, 12 / 4 + 2 = 5 in the same
    // example. The font-based limit keeps large buttons with small text from losing too much
    // width.
    const int left = juce::jmin (button.isConnectedOnLeft() ? corner / 4 + 2 : corner / 2 + 2, fontHeight);
    const int right = juce::jmin (button.isConnectedOnRight() ? corner / 4 + 2 : corner / 2 + 2, fontHeight);

    return fitText (button.getButtonText(), font,
                    juce::Rectangle<int> (left, yIndent, width - left - right, height - 2 * yIndent).toFloat(),
                    juce::Justification::centred, legibleTextRules (font.getHeight(), 2));
}

// Text brightens on a press while the outline from drawButtonBackground darkens. The press shade
// (0.6) is weaker than the hover shade (0.8), so pure red text drops from (255, 113, 113) to (255,
// 95, 95) as the mouse goes down.
void CalvetDefaultLookAndFeel::drawButtonTextInFont (juce::Graphics& g, juce::TextButton& button, const juce::Font& font,
                                                     bool highlighted, bool down)
{
    const auto accent = button.findColour (accentColourId);
    auto colour = accent;
    if (down)
        colour = brighterBy (accent, 0.6f);
    else if (highlighted)
        colour = brighterBy (accent, 0.8f);

    g.setColour (colour);
    layoutButtonText (button, font).draw (g);
}

void CalvetDefaultLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    // Hover replaces both the on and the off shade with the plain accent, so the on state can't be
    // read from the outline while the mouse is over it.
    const auto accent = button.findColour (accentColourId);
    auto colour = button.getToggleState() ? brighterBy (accent, 0.5f) : juce::Colour (0xff808080);
    if (highlighted)
        colour = accent;

    const auto height = (float) button.getHeight();
    g.setFont (juce::Font (juce::jmin (0.75f * height, 15.0f)));

    // Only the outline fades when disabled; the text below keeps its colour at full strength.
    g.setColour (isShowingEnabled (button) ? colour : colour.withMultipliedAlpha (0.5f));
    g.drawRect (button.getLocalBounds(), 1);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 2);
}

//==============================================================================
void CalvetDefaultLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble, const juce::Point<float>& tip,
                                           const juce::Rectangle<float>& body)
{
    juce::Path p;
    // The half-unit inset centres the one-unit outline on pixels, so it stays sharp and inside the
    // body. The union with the tip gives the arrow room outside the body. The arrow's base is
    // limited by the shorter side: a 60 x 30 body gets min(20, 12, 6) = 6.
    p.addBubble (body.reduced (0.5f), body.getUnion (juce::Rectangle<float> (tip.x, tip.y, 1.0f, 1.0f)), tip, 5.0f,
                 juce::jmin (20.0f, body.getWidth() * 0.2f, body.getHeight() * 0.2f));

    g.setColour (bubble.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillPath (p);
    g.setColour (bubble.findColour (juce::BubbleComponent::outlineColourId));
    g.strokePath (p, juce::PathStrokeType (1.0f));
}

//==============================================================================
void CalvetDefaultLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                                  bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                                  const juce::String& text, const juce::String& shortcutKeyText,
                                                  const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        // The separator is a dark line directly above a light one, which reads as a groove. In an
        // area 10 high, 4 rows are skipped and the lines fill rows 4 and 5.
        auto r = area.reduced (5, 0);
        r.removeFromTop (r.getHeight() / 2 - 1);
        g.setColour (juce::Colour (0x33000000));
        g.fillRect (r.removeFromTop (1));
        g.setColour (juce::Colour (0x66ffffff));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    auto textColour = textColourToUse != nullptr ? *textColourToUse : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);

    // Highlighting overrides even a text colour passed in by the caller, because that colour might
    // not be readable on the accent fill.
    if (isHighlighted)
    {
        const auto accent = findColour (accentColourId);
        g.setColour (accent);
        g.fillRect (r);
        textColour = accent.contrasting();
    }

    // The opacity has to follow setColour, which would otherwise bring back the colour's own
    // alpha. Tick, arrow and text are all drawn with this setting.
    g.setColour (textColour);
    if (! isActive)
        g.setOpacity (0.3f);

    auto font = getPopupMenuFont();
    // An item of the ideal height 36 caps the font at 36 / 1.3, about 27.7, so the 30-unit menu
    // font is slightly reduced even there.
    const auto maxFontHeight = (float) area.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);
    g.setFont (font);

    // The column is taken off whether or not there is an icon or tick, so the texts of all items
    // start at the same x. With r 34 high it is 42 wide. An icon takes precedence over a tick.
    auto iconArea = r.removeFromLeft (juce::jmin (r.getWidth(), r.getHeight() * 5 / 4)).reduced (3).toFloat();
    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea, true));
    }

    if (hasSubMenu)
    {
        // The arrow is arrowH tall and half as wide. Its column is removed from r before the text
        // is laid out, which keeps the text clear of it.
        const auto arrowH = 0.5f * getPopupMenuFont().getAscent();
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto cy = (float) r.getCentreY();
        juce::Path path;
        path.addTriangle (x, cy - arrowH * 0.5f, x, cy + arrowH * 0.5f, x + arrowH * 0.5f, cy);
        g.fillPath (path);
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Font CalvetDefaultLookAndFeel::getPopupMenuFont()
{
    return juce::Font (30.0f);
}

// The 30-unit font gives a height of 36, within the limits of 18 and 40. The width adds twice
// that, 72, to the text to cover the icon column, the arrow and the gaps.
void CalvetDefaultLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool, int, int& idealWidth,
                                                          int& idealHeight)
{
    const auto font = getPopupMenuFont();
    idealHeight = juce::jlimit (18, 40, juce::roundToInt (font.getHeight() * 1.2f));
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + 2 * idealHeight;
}

//==============================================================================
void CalvetDefaultLookAndFeel::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&)
{
    // The combo boxes paint their own text, glow and outline.
}

juce::Font CalvetDefaultLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return juce::Font (14.0f);
}

// The label covers the whole box, with no strip kept for an arrow. The accent is copied into the
// label, so a later change of the box's colour shows only after this runs again.
void CalvetDefaultLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setColour (juce::Label::textColourId, box.findColour (accentColourId));
    label.setJustificationType (juce::Justification::centred);
    label.setBounds (box.getLocalBounds());
    label.setFont (getComboBoxFont (box));
}

//==============================================================================
void CalvetDefaultLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Only text is drawn, so the label's background and outline colours have no effect. The line
    // count is the number of whole font heights that fit: an area 30 high with a 14-unit font
    // allows 2 lines, and one too low for any still gets 1.
    const auto font = label.getFont();
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());

    g.setColour (label.findColour (juce::Label::textColourId));
    g.setFont (font);
    g.drawFittedText (label.getText(), area, label.getJustificationType(),
                      juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                      label.getMinimumHorizontalScale());
}

// drawLabel uses the label's own font, so this size reaches only code that asks the look-and-feel
// for it.
juce::Font CalvetDefaultLookAndFeel::getLabelFont (juce::Label&)
{
    return juce::Font (14.0f);
}

//==============================================================================
void CalvetDefaultLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                                 float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const float centreX = (float) x + (float) width * 0.5f;
    const float centreY = (float) y + (float) height * 0.5f;
    // The radius picks the form: a 50 x 50 knob has r = 20 and gets the ring, while 30 x 30 gives
    // r = 10 and falls to the small pointer form.
    const int r = juce::jmin (height / 2, width / 2) - 5;
    const float rx = centreX - (float) r, ry = centreY - (float) r, side = 2.0f * (float) r;

    const float span = rotaryEndAngle - rotaryStartAngle;
    const float valueAngle = rotaryStartAngle + span * sliderPos;
    const bool bipolar = (bool) slider.getProperties().getWithDefault ("uni", false);
    // With "uni" true the arc grows from the middle of the travel. For a start angle of 0 and a
    // span of 4, position 0.75 fills from 2 to 3, and position 0.25 fills from 2 back to 1.
    const float origin = bipolar ? rotaryStartAngle + span * 0.5f : rotaryStartAngle;

    const bool enabled = isShowingEnabled (slider);
    const bool over = enabled && slider.isMouseOverOrDragging (false);
    const juce::Colour disabledColour (0x80808080);
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);

    if (r > 10)
    {
        const auto a = brighterBy (fill, 0.2f).withAlpha ((juce::uint8) (over ? 255 : 204));

        juce::Path value;
        // The 0.7 is the inner radius as a share of the outer one, so r = 20 gives a ring from 14
        // to 20.
        value.addPieSegment (rx, ry, side, side, origin, valueAngle, 0.7f);
        g.setColour (enabled ? a : disabledColour);
        g.fillPath (value);

        juce::Path track;
        // The track spans the full travel and is laid over the value arc as a faint tint; the same
        // path then serves for the outline.
        track.addPieSegment (rx, ry, side, side, rotaryStartAngle, rotaryEndAngle, 0.7f);
        track.closeSubPath();
        g.setColour (a.withAlpha ((juce::uint8) 26));
        g.fillPath (track);

        g.setColour (enabled ? slider.findColour (juce::Slider::rotarySliderOutlineColourId) : disabledColour);
        g.strokePath (track, juce::PathStrokeType (! enabled ? 0.3f : (over ? 2.0f : 1.2f)));
    }
    else
    {
        // The small form is built around (0, 0) with its pointer straight up, so it must be
        // rotated before it is moved to the centre. For r = 10 the circle has radius 8, its line
        // is 1 thick and the pointer 2. There is no value arc, so "uni" makes no difference here.
        const float rf = (float) r;
        juce::Path ellipse;
        ellipse.addEllipse (-0.8f * rf, -0.8f * rf, 1.6f * rf, 1.6f * rf);

        juce::Path p;
        juce::PathStrokeType (0.1f * rf).createStrokedPath (p, ellipse);
        p.addLineSegment (juce::Line<float> (0.0f, 0.0f, 0.0f, 0.2f * rf - rf), 0.2f * rf);

        g.setColour (enabled ? fill.withAlpha ((juce::uint8) (over ? 255 : 204)) : disabledColour);
        g.fillPath (p, juce::AffineTransform::rotation (valueAngle).translated (centreX, centreY));
    }
}

//==============================================================================
void CalvetDefaultLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    g.setColour (isMouseOver || isMouseDragging ? findColour (accentColourId) : juce::Colour (0xff555555));
    const float thickness = 0.1f * (float) juce::jmin (w, h);
    // Each t gives one diagonal, shorter as t grows. At 20 x 20, t = 0.3 runs from (6, 21) to (21,
    // 6), 2 thick; the extra unit pushes the line ends past the edges.
    for (float t : { 0.0f, 0.3f, 0.6f, 0.9f })
        g.drawLine ((float) w * t, (float) h + 1.0f, (float) w + 1.0f, (float) h * t, thickness);
}

} // namespace calvet
