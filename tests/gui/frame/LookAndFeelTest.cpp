/*
 * Pins down what two look-and-feel classes return and paint, where the product's class keeps some
 * base colours and replaces others. Colours, fonts, sizes and tooltip positions are read straight
 * from their getters. Drawing is checked by painting a widget or calling a draw method on a
 * transparent image, then sampling pixels at points worked out from the geometry. Widgets that are
 * painted borrow a look-and-feel living in the test body, so they must let go of it before it is
 * destroyed.
 */
#include <gtest/gtest.h>
#include "core/PluginState.h"
#include "gui/frame/VardexLookAndFeel.h"
#include "support/GuiTestHelpers.h"
#include <juce_audio_utils/juce_audio_utils.h>

using calvet::CalvetDefaultLookAndFeel;

namespace
{
struct ColourCase
{
    int id;
    // Alpha is the top byte, so 0x80ff0000 is red at about half opacity and differs from
    // 0xffff0000.
    juce::uint32 argb;
};

// Presence is checked apart from the value because JUCE answers a lookup of an unregistered ID
// with black, which could pass for a real entry. Both checks are EXPECTs, so one bad row does not
// hide the rows after it, and the ID is printed in hex to match the tables.
void expectColours (juce::LookAndFeel& lf, std::initializer_list<ColourCase> cases)
{
    for (const auto& c : cases)
    {
        EXPECT_TRUE (lf.isColourSpecified (c.id)) << std::hex << c.id;
        EXPECT_EQ (lf.findColour (c.id).getARGB(), c.argb) << std::hex << "colour 0x" << c.id;
    }
}

/** A slider of the given size that draws only through the look-and-feel. */
struct RotaryProbe
{
    // The look-and-feel is borrowed and must outlive the probe. Dropping the text box leaves the
    // whole square to the knob, so the size alone sets the radius: the sizes used below, 30, 32
    // and 100, give r = 10, 11 and 45, which is size / 2 - 5.
    RotaryProbe (juce::LookAndFeel& lf, int size)
    {
        slider.setLookAndFeel (&lf);
        slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        slider.setRange (0.0, 1.0);
        slider.setSize (size, size);
    }
    // Detaches while the slider still exists, since JUCE asserts in debug builds when a
    // look-and-feel dies with components still referring to it.
    ~RotaryProbe() { slider.setLookAndFeel (nullptr); }

    juce::Slider slider;
};
} // namespace

// The colour tables every widget and skin setting starts from: the framework's red on
// JUCE's dark scheme, then the product's light colour over it.
TEST (LookAndFeel, ColourTablesOfBothLookAndFeels)
{
    CalvetDefaultLookAndFeel base;
    expectColours (base, {
        { 0xd56d, 0xffff0000 }, { 0xd56e, 0xffff0000 }, { juce::Slider::rotarySliderFillColourId, 0x80ff0000 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xffff0000 }, { juce::Label::textColourId, 0xccff0000 },
        { juce::AlertWindow::backgroundColourId, 0xff333333 }, { juce::AlertWindow::outlineColourId, 0xff000000 },
        { juce::TooltipWindow::backgroundColourId, 0xff333333 }, { juce::TooltipWindow::textColourId, 0xffffffff },
        { juce::TextButton::textColourOnId, 0xffff0000 }, { juce::TextButton::buttonOnColourId, 0xffff0000 },
        { juce::ScrollBar::thumbColourId, 0xffff0000 }, { juce::ScrollBar::backgroundColourId, 0x66ff0000 },
    });
    // Everything else keeps JUCE's dark scheme.
    EXPECT_EQ (base.findColour (juce::ResizableWindow::backgroundColourId),
               juce::LookAndFeel_V4().findColour (juce::ResizableWindow::backgroundColourId));

    VardexLookAndFeel product;
    // Scroll bar background and label text show the replacement working on RGB alone: 0x66ff0000
    // becomes 0x66f0ffff and 0xccff0000 becomes 0xccf0ffff, with the alpha kept.
    expectColours (product, {
        { 0xd56d, 0xfff0ffff }, { 0xd56e, 0xffff0000 }, { juce::ResizableWindow::backgroundColourId, 0xff141414 },
        { juce::PopupMenu::backgroundColourId, 0xff2a2a2a }, { juce::ScrollBar::thumbColourId, 0xfff0ffff },
        { juce::ScrollBar::backgroundColourId, 0x66f0ffff }, { juce::TooltipWindow::textColourId, 0xfff0ffff },
        { juce::TooltipWindow::backgroundColourId, 0xff484848 }, { juce::BubbleComponent::backgroundColourId, 0xff484848 },
        { juce::BubbleComponent::outlineColourId, 0xff000000 }, { juce::Slider::rotarySliderOutlineColourId, 0xff808080 },
        { juce::TextButton::buttonOnColourId, 0xfff0ffff }, { juce::TextButton::buttonColourId, 0xff808080 },
        { juce::ToggleButton::textColourId, 0xff000000 }, { juce::Label::textColourId, 0xccf0ffff },
        { juce::MidiKeyboardComponent::whiteNoteColourId, 0xfffffff0 }, { juce::Slider::thumbColourId, 0xfff0ffff },
        { 34, 0xfff0ffff },
        // Still the framework's red until a skin replaces them.
        { juce::Slider::rotarySliderFillColourId, 0x80ff0000 }, { juce::PopupMenu::highlightedBackgroundColourId, 0xffff0000 },
        { juce::TextButton::textColourOnId, 0xffff0000 },
    });
    // The panels' own IDs exist, so a lookup never falls through to black.
    for (int id : { 234, 235, 2000 })
        EXPECT_TRUE (product.isColourSpecified (id)) << id;
}

TEST (LookAndFeel, FontSizes)
{
    CalvetDefaultLookAndFeel base;
    VardexLookAndFeel product;
    juce::TextButton button;
    juce::ComboBox box;
    juce::Label label;

    // The heights cover both the proportional range and the cap. The base expectations fit 0.6 of
    // the height up to 15 (10 gives 6, 60 stays at 15); the product's fit 0.8 up to 32 (25 gives
    // 20, 60 would give 48 and stays at 32).
    struct Case { int buttonHeight; float calvet, vardex; };
    for (const auto& c : { Case { 10, 6.0f, 8.0f }, Case { 25, 15.0f, 20.0f }, Case { 60, 15.0f, 32.0f } })
    {
        EXPECT_FLOAT_EQ (base.getTextButtonFont (button, c.buttonHeight).getHeight(), c.calvet);
        EXPECT_FLOAT_EQ (product.getTextButtonFont (button, c.buttonHeight).getHeight(), c.vardex);
    }
    EXPECT_FLOAT_EQ (base.getComboBoxFont (box).getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (product.getComboBoxFont (box).getHeight(), 22.0f);
    EXPECT_FLOAT_EQ (base.getLabelFont (label).getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (product.getLabelFont (label).getHeight(), 28.0f);
    EXPECT_FLOAT_EQ (product.getPopupMenuFont().getHeight(), 30.0f);
    EXPECT_EQ (product.getPopupMenuFont().getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_EQ (product.getMinimumScrollbarThumbSize (*std::make_unique<juce::ScrollBar> (true)), 30);

    // Both are output arguments. Empty text isolates the fixed padding, 72 wide, and "Init" then
    // has to add exactly its own width at font height 30, rounded up so the text is not cut.
    int w = 0, h = 0;
    product.getIdealPopupMenuItemSize ("", false, 0, w, h);
    EXPECT_EQ (h, 36);
    EXPECT_EQ (w, 72);
    product.getIdealPopupMenuItemSize ("Init", false, 0, w, h);
    EXPECT_EQ (w, (int) std::ceil (juce::Font (30.0f).getStringWidthFloat ("Init")) + 72);
}

// The value bubble's font follows the editor's scale so it reads the same at any size.
TEST (LookAndFeel, ValueBubbleFontFollowsTheEditorScale)
{
    // Declared before the look-and-feel that is handed its address, so it is destroyed after it.
    calvet::PluginState state (nullptr);
    VardexLookAndFeel lf;
    lf.setPluginState (&state);
    juce::Slider slider;

    // 0.333 shows that the height is cut to a whole number: 30 * 0.333 = 9.99 gives 9, not 10. A
    // ratio of 0 would give height 0, and JUCE's Font raises that to its minimum of 0.1.
    struct Case { double ratio; float height; };
    for (const auto& c : { Case { 0.5, 15.0f }, Case { 0.333, 9.0f }, Case { 1.0, 30.0f }, Case { 0.0, 0.1f } })
    {
        state.setProperty ("uiRatio", c.ratio);
        const auto font = lf.getSliderPopupFont (slider);
        EXPECT_FLOAT_EQ (font.getHeight(), c.height) << c.ratio;
        EXPECT_TRUE (font.isBold());
    }

    // With no plugin state set there is no ratio to read, and the font keeps its full height of
    // 30.
    VardexLookAndFeel unowned;
    EXPECT_FLOAT_EQ (unowned.getSliderPopupFont (slider).getHeight(), 30.0f);
}

TEST (LookAndFeel, TooltipOpensAwayFromTheNearestCorner)
{
    VardexLookAndFeel lf;
    const juce::Rectangle<int> parent (0, 0, 1000, 600);

    // The point lies left of and above the parent's centre (500, 300), so the tip opens right and
    // down, offset by 24 and 20.
    const auto topLeft = lf.getTooltipBounds ("Cutoff", { 100, 100 }, parent);
    EXPECT_EQ (topLeft.getPosition(), juce::Point<int> (124, 120));

    // Past the centre on both axes the tip opens left and up. Its right and bottom edges are
    // compared because its position also depends on the measured text size.
    const auto bottomRight = lf.getTooltipBounds ("Cutoff", { 900, 500 }, parent);
    EXPECT_EQ (bottomRight.getRight(), 900 - 12);
    EXPECT_EQ (bottomRight.getBottom(), 500 - 16);

    // A tip at the very edge is moved back inside.
    const auto edge = lf.getTooltipBounds ("A tip at the edge", { 999, 2 }, parent);
    EXPECT_TRUE (parent.contains (edge));
}

// Knobs of r <= 10 draw the small pointer style, larger ones the arcs with a track.
TEST (LookAndFeel, RotaryStyleDependsOnKnobSize)
{
    VardexLookAndFeel lf;

    // 30 px (r = 10): a pointer ring, nothing drawn in the top-left corner of the arc square.
    RotaryProbe small (lf, 30);
    small.slider.setValue (0.5);
    auto image = vardextest::paintToImage (small.slider);
    // The region spans x 14 to 16 and y 5 to 12, just above the centre (15, 15), where the pointer
    // passes when the value is halfway through the range.
    EXPECT_TRUE (vardextest::anyPixelDiffers (image, { 14, 5, 3, 8 }, juce::Colours::transparentBlack))
        << "pointer line upwards at the middle value";
    EXPECT_FALSE (vardextest::anyPixelDiffers (image, { 0, 28, 3, 2 }, juce::Colours::transparentBlack));

    // 32 px (r = 11): the track arc (alpha 26 fill and outline) reaches the lower left.
    RotaryProbe large (lf, 32);
    // At the minimum the value arc has no length, so what is found at the lower left comes from
    // the track.
    large.slider.setValue (0.0);
    image = vardextest::paintToImage (large.slider);
    EXPECT_TRUE (vardextest::anyPixelDiffers (image, { 6, 18, 4, 6 }, juce::Colours::transparentBlack));
}

TEST (LookAndFeel, BipolarKnobDrawsFromTheMiddle)
{
    VardexLookAndFeel lf;
    RotaryProbe knob (lf, 100);
    knob.slider.getProperties().set ("uni", true);
    knob.slider.setRange (-1.0, 1.0);
    // Opaque red for the value arc and a transparent outline colour let redAt tell the value arc
    // from the track.
    lf.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xffff0000));
    lf.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::transparentBlack);

    // The limits leave room for blended edges yet reject the light accent 0xf0ffff, whose red of
    // 240 passes but whose green of 255 does not.
    const auto redAt = [] (const juce::Image& image, int x, int y) {
        const auto p = image.getPixelAt (x, y);
        return p.getRed() > 200 && p.getGreen() < 120 && p.getAlpha() > 150;
    };
    // Points on the arc band (r 45, inner 0.7): top centre, and the lower-left start.
    const int topX = 50, topY = 9;
    // Offset (-28, 28) from the centre (50, 50) is a distance of 39.6, inside the band from 31.5
    // to 45.
    const int leftX = 22, leftY = 78;

    knob.slider.setValue (0.0);
    auto image = vardextest::paintToImage (knob.slider);
    EXPECT_FALSE (redAt (image, topX + 8, topY)) << "the middle value draws an empty value arc";
    EXPECT_FALSE (redAt (image, leftX, leftY));

    // An arc counted from the start would be empty at the minimum, so red at the far left proves
    // it is drawn from the middle. The mirrored point on the right must stay clear.
    knob.slider.setValue (-1.0);
    image = vardextest::paintToImage (knob.slider);
    EXPECT_TRUE (redAt (image, 10, 50)) << "from the middle back to the start";
    EXPECT_FALSE (redAt (image, 90, 50));
}

TEST (LookAndFeel, HighlightedInactiveMenuItemIsFilledAndFaded)
{
    VardexLookAndFeel lf;
    juce::Image image (juce::Image::ARGB, 200, 36, true);
    {
        // The inner scope ends the drawing context before pixels are read, so no drawing is still
        // pending.
        juce::Graphics g (image);
        lf.drawPopupMenuItem (g, { 0, 0, 200, 36 }, false, false, true, false, false, "Item", {}, nullptr, nullptr);
    }
    // Filled in the accent (light), text in its contrasting colour at opacity 0.3.
    EXPECT_EQ (image.getPixelAt (195, 3).getARGB(), 0xfff0ffffu);
    bool fadedText = false;
    for (int x = 40; x < 120 && ! fadedText; ++x)
        for (int y = 5; y < 30 && ! fadedText; ++y)
        {
            const auto p = image.getPixelAt (x, y);
            // Black at opacity 0.3 over the fill's red of 240 gives about 168, inside the window,
            // while the bare fill at 240 stays outside it.
            fadedText = p.getRed() < 220 && p.getRed() > 120;
        }
    EXPECT_TRUE (fadedText);
}

TEST (LookAndFeel, ResizeCornerStrokes)
{
    CalvetDefaultLookAndFeel lf;
    juce::Image image (juce::Image::ARGB, 22, 22, true);
    {
        juce::Graphics g (image);
        lf.drawCornerResizer (g, 20, 20, false, false);
    }
    // Four diagonal strokes 2 px thick in grey 0x555555: along the diagonal x + y = 20 + 1
    // and the three parallel ones nearer the corner.
    int strokes = 0;
    bool inStroke = false;
    for (int x = 0; x < 22; ++x)
    {
        // The walk along x = y crosses the strokes at right angles. Only a change from off to on
        // counts, so a stroke covering several pixels, such as 10 and 11 for x + y = 21, adds one.
        const bool on = image.getPixelAt (x, x).getAlpha() > 100;
        if (on && ! inStroke)
            ++strokes;
        inStroke = on;
    }
    EXPECT_EQ (strokes, 4);
    EXPECT_NEAR (image.getPixelAt (10, 11).withAlpha ((juce::uint8) 255).getRed(), 0x55, 2);
}

TEST (LookAndFeel, BarSlidersFillUpToTheValue)
{
    VardexLookAndFeel lf;
    // A blue of 192 leaves room below it for the darker value line to be told apart from the bar.
    lf.setColour (0xd56d, juce::Colour (0xff2060c0));

    struct Case { juce::Slider::SliderStyle style; juce::Point<int> inside, outside, valueLine; };
    const Case cases[] = {
        // 200 x 40, value 0.25: the bar ends at x = 50.
        { juce::Slider::LinearBar, { 25, 20 }, { 100, 20 }, { 50, 20 } },
        // 40 x 200, value 0.25: the bar starts at y = 150 and runs to the bottom.
        { juce::Slider::LinearBarVertical, { 20, 175 }, { 20, 100 }, { 20, 150 } },
    };
    for (const auto& c : cases)
    {
        juce::Slider slider (c.style, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&lf);
        slider.setRange (0.0, 1.0);
        slider.setValue (0.25);
        // The long side follows the bar's direction, so a value of 0.25 fills 50 px in both
        // styles.
        slider.setSize (c.style == juce::Slider::LinearBar ? 200 : 40, c.style == juce::Slider::LinearBar ? 40 : 200);

        const auto image = vardextest::paintToImage (slider);
        const auto bar = image.getPixelAt (c.inside.x, c.inside.y);
        EXPECT_GT (bar.getBlue(), 120) << c.style;
        // 0.8 * 255 = 204, with a little slack for rounding.
        EXPECT_NEAR (bar.getAlpha(), 204, 3) << "alpha 0.8 of the accent's";
        EXPECT_EQ (image.getPixelAt (c.outside.x, c.outside.y).getAlpha(), 0) << c.style;
        const auto line = image.getPixelAt (c.valueLine.x, c.valueLine.y);
        EXPECT_LT (line.getBlue(), bar.getBlue()) << "a darker line at the value";
        // Must run before the slider goes out of scope at the end of each pass. The checks above
        // are EXPECTs, which do not return early; a failing ASSERT would skip this line.
        slider.setLookAndFeel (nullptr);
    }
}
