#include <gtest/gtest.h>
#include "gui/frame/CurveSlider.h"
#include "gui/frame/FilmStrip.h"
#include "gui/frame/Knob.h"
#include "gui/frame/MacroKnob.h"
#include "gui/frame/NumberDragSlider.h"
#include "gui/frame/PopupDisplayComponent.h"
#include "gui/frame/VardexLookAndFeel.h"
#include "support/GuiTestHelpers.h"
#include <vector>

namespace KnobTests
{

using calvet::Knob;
namespace FilmStrip = calvet::FilmStrip;

namespace
{
/** A vertical strip whose frame k is filled with grey level k (frames of frameHeight). */
juce::Image numberedStrip (int frames, int width, int height)
{
    juce::Image strip (juce::Image::RGB, width, height, true);
    juce::Graphics g (strip);
    const int frameHeight = height / frames;
    for (int k = 0; k < frames; ++k)
    {
        g.setColour (juce::Colour::greyLevel ((float) k / 255.0f));
        g.fillRect (0, k * frameHeight, width, frameHeight);
    }
    return strip;
}

constexpr float pi = juce::MathConstants<float>::pi;
} // namespace

TEST (FilmStrip, FrameForValueAndSourceRectangle)
{
    struct Case { double proportion; int frame; };
    for (const auto& c : { Case { 0.0, 0 }, Case { 0.5, 50 }, Case { 0.999, 99 }, Case { 1.0, 100 }, Case { 1.5, 100 },
                           Case { -0.2, 0 }, Case { std::nan (""), 0 } })
        EXPECT_EQ (FilmStrip::frameForProportion (c.proportion, 101), c.frame) << c.proportion;

    // 101 frames in a strip 6070 px high: frames are 60 px (truncated) and the last
    // source never passes the bottom.
    const juce::Rectangle<int> strip (0, 0, 60, 6070);
    EXPECT_EQ (FilmStrip::frameSource (strip, 101, 0, true), juce::Rectangle<int> (0, 0, 60, 60));
    EXPECT_EQ (FilmStrip::frameSource (strip, 101, 100, true), juce::Rectangle<int> (0, 6000, 60, 60));
    EXPECT_EQ (FilmStrip::frameSource ({ 0, 0, 60, 6059 }, 101, 100, true), juce::Rectangle<int> (0, 5900, 60, 59));
    EXPECT_EQ (FilmStrip::frameSource ({ 0, 0, 60, 6059 }, 101, 140, true).getBottom(), 6059) << "never below the strip";

    // Horizontal: x = frame x width / frames, multiplication first.
    EXPECT_EQ (FilmStrip::frameSource ({ 0, 0, 1010, 40 }, 101, 7, false), juce::Rectangle<int> (70, 0, 10, 40));
    EXPECT_EQ (FilmStrip::frameSource ({ 0, 0, 1015, 40 }, 101, 100, false).getX(), 1004);
}

TEST (Knob, ShowsTheFilmStripFrameOfItsValue)
{
    Knob knob;
    knob.setFilmStrip (numberedStrip (101, 8, 101 * 8), 101, true);
    knob.setSize (8, 8);

    struct Case { double value; int frame; };
    for (const auto& c : { Case { 0.0, 0 }, Case { 0.37, 37 }, Case { 1.0, 100 } })
    {
        knob.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (knob.getCurrentFrame(), c.frame);
        const auto image = vardextest::paintToImage (knob);
        EXPECT_NEAR (image.getPixelAt (4, 4).getRed(), c.frame, 1) << c.value;
    }

    // The margin insets a vertical strip's frame.
    knob.setSize (20, 20);
    knob.setFilmStripMargin (6);
    const auto image = vardextest::paintToImage (knob, juce::Colours::blue);
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colours::blue);
    EXPECT_NE (image.getPixelAt (10, 10), juce::Colours::blue);
}

// The level meters skip values that would show the frame already drawn.
TEST (Knob, KnowsWhenAValueShowsTheSameFrame)
{
    Knob knob;
    knob.setRange (-46.0, 1.0, 0.0);
    knob.setValue (-20.0, juce::dontSendNotification);
    EXPECT_FALSE (knob.showsSameFrameFor (-20.0)) << "drawn by the look-and-feel: every value counts";

    knob.setFilmStrip (numberedStrip (101, 8, 101 * 8), 101, true);
    const int frame = knob.getCurrentFrame();
    struct Case { double value; bool same; };
    for (const auto& c : { Case { -20.0, true }, Case { -20.1, true }, Case { -19.5, false }, Case { -21.0, false },
                           Case { 5.0, false }, Case { -60.0, false } })
        EXPECT_EQ (knob.showsSameFrameFor (c.value), c.same) << c.value << " (frame " << frame << ")";

    knob.setValue (1.0, juce::dontSendNotification);
    EXPECT_TRUE (knob.showsSameFrameFor (5.0)) << "beyond the range: the last frame";
}

TEST (Knob, MissingStripLeavesTheFaceEmptyButDrawsRingAndDisabledShade)
{
    Knob knob;
    knob.setSize (60, 60);
    knob.setFilmStrip (juce::Image(), 101, true);
    float modulation = 0.3f;
    knob.setModulationDisplay (&modulation, true);
    knob.setVisible (true);
    knob.timerCallback();

    auto image = vardextest::paintToImage (knob);
    EXPECT_EQ (image.getPixelAt (30, 30).getAlpha(), 0) << "no face";
    EXPECT_TRUE (vardextest::anyPixelDiffers (image, knob.getLocalBounds(), juce::Colours::transparentBlack)) << "ring";

    knob.setEnabled (false);
    image = vardextest::paintToImage (knob);
    EXPECT_EQ (image.getPixelAt (30, 30).getARGB(), 0x80000000u);
}

// The disabled shade covers the face, which a vertical strip's margin insets on every side.
TEST (Knob, DisabledShadeSitsOnTheInsetFace)
{
    Knob knob;
    knob.setSize (60, 60);
    knob.setFilmStrip (numberedStrip (101, 8, 808), 101, true);
    knob.setFilmStripMargin (8);
    knob.setEnabled (false);
    const auto image = vardextest::paintToImage (knob, juce::Colours::white);
    EXPECT_LT (image.getPixelAt (30, 30).getRed(), 100) << "the face is shaded";
    EXPECT_EQ (image.getPixelAt (30, 3), juce::Colours::white) << "nothing above the face";
    EXPECT_EQ (image.getPixelAt (57, 30), juce::Colours::white) << "nothing right of it";
}

// Ring: from the value's angle by the published amount, kept 0.2 rad inside the arc.
TEST (Knob, ModulationRingGeometry)
{
    Knob knob;
    knob.setSize (100, 100);
    knob.setVisible (true);
    const float arcStart = 1.2f * pi + 0.2f, arcEnd = 2.8f * pi - 0.2f, span = arcEnd - arcStart;
    const float radius = 50.0f - 3.0f - 2.0f; // inside the band (inner 0.9)

    struct Case { double min, max, value; float published; bool normalised; float from, to; };
    const Case cases[] = {
        { 0.0, 1.0, 0.5, 0.25f, true, arcStart + span * 0.5f, arcStart + span * 0.75f },
        { 0.0, 1.0, 0.5, -0.25f, true, arcStart + span * 0.25f, arcStart + span * 0.5f }, // backwards
        { 0.0, 1.0, 0.9, 0.5f, true, arcStart + span * 0.9f, arcEnd },                    // stops at the end
        { 0.0, 1.0, 0.1, -0.5f, true, arcStart, arcStart + span * 0.1f },                 // stops at the start
        { -24.0, 24.0, 0.0, 12.0f, false, arcStart + span * 0.5f, arcStart + span * 0.75f }, // a quarter of the span
    };
    for (const auto& c : cases)
    {
        knob.setRange (c.min, c.max, 0.0);
        knob.setValue (c.value, juce::dontSendNotification);
        float published = c.published;
        knob.setModulationDisplay (&published, c.normalised);
        knob.drawModulationRing();

        // Walk the band along the rotary arc (angles clockwise from 12 o'clock) and find
        // where the drawn segment begins and ends.
        float lo = 100.0f, hi = -100.0f;
        const auto& ring = knob.getRingImage();
        for (int i = 0; i < 3600; ++i)
        {
            const float a = 1.2f * pi + (float) i / 3600.0f * 1.6f * pi;
            const int x = (int) std::floor (50.0f + radius * std::sin (a)), y = (int) std::floor (50.0f - radius * std::cos (a));
            if (ring.getPixelAt (x, y).getAlpha() > 128)
            {
                lo = juce::jmin (lo, a);
                hi = juce::jmax (hi, a);
            }
        }
        EXPECT_NEAR (lo, c.from, 0.06f) << c.value << " " << c.published;
        EXPECT_NEAR (hi, c.to, 0.06f) << c.value << " " << c.published;
    }
}

TEST (Knob, RingClearsOnceWhenTheValueReturnsToZero)
{
    Knob knob;
    knob.setSize (60, 60);
    knob.setVisible (true);
    float published = 0.0f;

    knob.timerCallback();
    EXPECT_FALSE (knob.isRingDrawn()) << "no pointer, no ring";

    knob.setModulationDisplay (&published, true);
    knob.timerCallback();
    EXPECT_FALSE (knob.isRingDrawn());

    published = 0.4f;
    knob.timerCallback();
    EXPECT_TRUE (knob.isRingDrawn());
    EXPECT_TRUE (vardextest::anyPixelDiffers (knob.getRingImage(), knob.getLocalBounds(), juce::Colours::transparentBlack));

    published = std::nanf ("");
    knob.timerCallback();
    EXPECT_FALSE (knob.isRingDrawn()) << "NaN counts as zero";
    EXPECT_FALSE (vardextest::anyPixelDiffers (knob.getRingImage(), knob.getLocalBounds(), juce::Colours::transparentBlack, 0));

    // A tick that changes nothing does not redraw (a marker in the shared image survives).
    published = 0.4f;
    knob.timerCallback();
    juce::Image shared = knob.getRingImage();
    shared.setPixelAt (0, 0, juce::Colours::green);
    knob.timerCallback();
    EXPECT_EQ (knob.getRingImage().getPixelAt (0, 0), juce::Colours::green);
    published = 0.41f;
    knob.timerCallback();
    EXPECT_EQ (knob.getRingImage().getPixelAt (0, 0).getAlpha(), 0) << "a new value redraws";

    // A new ring colour (skin colours, rainbow mode) redraws the ring on the next tick.
    published = 0.4f;
    knob.timerCallback();
    knob.setColour (34, juce::Colours::blue);
    knob.timerCallback();
    bool blue = false;
    for (int y = 0; y < 60 && ! blue; ++y)
        for (int x = 0; x < 60 && ! blue; ++x)
            blue = knob.getRingImage().getPixelAt (x, y).getBlue() > 200 && knob.getRingImage().getPixelAt (x, y).getRed() < 50;
    EXPECT_TRUE (blue);
    published = 0.0f;
    knob.timerCallback();

    // A hidden knob does not touch its ring.
    published = 0.4f;
    knob.setVisible (false);
    knob.timerCallback();
    EXPECT_FALSE (knob.isRingDrawn());

    // A resize clears the image; the next non-zero tick draws again.
    knob.setVisible (true);
    knob.timerCallback();
    knob.setSize (80, 80);
    EXPECT_FALSE (knob.isRingDrawn());
    knob.timerCallback();
    EXPECT_TRUE (knob.isRingDrawn());
    EXPECT_EQ (knob.getRingImage().getWidth(), 80);
}

// The matrix publishes its destination values as atomics; the knob reads them as such.
TEST (Knob, ReadsAnAtomicPublishedValue)
{
    Knob knob;
    knob.setSize (60, 60);
    knob.setVisible (true);
    std::atomic<float> published { 0.3f };
    knob.setModulationDisplay (&published, true);
    knob.timerCallback();
    EXPECT_TRUE (knob.isRingDrawn());
    published.store (0.0f);
    knob.timerCallback();
    EXPECT_FALSE (knob.isRingDrawn());

    published.store (0.3f);
    knob.setModulationDisplay (nullptr, true);
    knob.timerCallback();
    EXPECT_FALSE (knob.isRingDrawn()) << "switched off";
}

TEST (Knob, AnimationSwitchControlsTheTimer)
{
    Knob knob;
    EXPECT_EQ (knob.getTimerInterval(), 40);
    knob.setAnimationsDisabled (true);
    EXPECT_FALSE (knob.isTimerRunning());
    knob.setAnimationsDisabled (false);
    EXPECT_EQ (knob.getTimerInterval(), 66);

    // The defaults every panel relies on.
    EXPECT_EQ (knob.getWidth(), 60);
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_DOUBLE_EQ (knob.getInterval(), 0.01);
    EXPECT_NEAR (knob.getRotaryParameters().startAngleRadians, 1.2f * pi, 1e-5);
}

// Let go after a drag (30 px up of 250 for the whole range), a spring-loaded knob returns to
// the middle of its range at once, as a drag of its own: what is bound to it hears the
// return as it hears a turn, and every drag it hears begin also ends. One that is not
// spring-loaded stays where it was let go.
TEST (Knob, SpringLoadedKnobReturnsToTheMiddle)
{
    struct Case { bool springLoaded; std::vector<double> values; int drags; };
    const Case cases[] = {
        { false, { 0.12, 0.24 }, 1 },
        { true, { 0.12, 0.24, 0.0 }, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.springLoaded ? "spring-loaded" : "not spring-loaded");
        Knob knob;
        knob.setRange (-1.0, 1.0, 0.0);
        knob.setValue (0.0, juce::dontSendNotification);
        if (c.springLoaded)
            knob.setSpringLoaded (true);
        std::vector<double> values;
        int starts = 0, ends = 0;
        knob.onValueChange = [&] { values.push_back (knob.getValue()); };
        knob.onDragStart = [&] { ++starts; };
        knob.onDragEnd = [&] { ++ends; };

        const juce::Point<float> from (30.0f, 40.0f);
        knob.mouseDown (vardextest::mouseAt (knob, from.x, from.y));
        knob.mouseDrag (vardextest::mouseAt (knob, from.x, from.y - 15.0f, juce::ModifierKeys::leftButtonModifier, true, nullptr, from));
        knob.mouseDrag (vardextest::mouseAt (knob, from.x, from.y - 30.0f, juce::ModifierKeys::leftButtonModifier, true, nullptr, from));
        knob.mouseUp (vardextest::mouseAt (knob, from.x, from.y - 30.0f, {}, true, nullptr, from));

        // Heard at once: no message has been dispatched.
        ASSERT_EQ (values.size(), c.values.size());
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR (values[i], c.values[i], 1.0e-9) << i;
        EXPECT_NEAR (knob.getValue(), c.values.back(), 1.0e-9);
        EXPECT_EQ (starts, c.drags);
        EXPECT_EQ (ends, c.drags);

        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (values.size(), c.values.size()) << "nothing more arrives later";
    }
}

TEST (Knob, RightButtonPressNeverMovesIt)
{
    Knob knob;
    knob.setValue (0.5);
    knob.mouseDown (vardextest::rightMouseAt (knob, 30, 30));
    knob.mouseDrag (vardextest::mouseAt (knob, 30, 0, juce::ModifierKeys::rightButtonModifier, true, nullptr,
                                         juce::Point<float> (30, 30)));
    knob.mouseUp (vardextest::mouseAt (knob, 30, 0, juce::ModifierKeys::rightButtonModifier, true));
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.5);
}

TEST (NumberDragSlider, ShowsTheValueTruncatedAndDragsOnlyWhenEnabled)
{
    struct Case { double value; const char* text; };
    for (const auto& c : { Case { -0.7, "0" }, Case { 3.9, "3" }, Case { -3.9, "-3" }, Case { 16.0, "16" } })
        EXPECT_EQ (NumberDragSlider::textForValue (c.value), c.text) << c.value;

    VardexLookAndFeel lf;
    NumberDragSlider slider;
    slider.setLookAndFeel (&lf);
    slider.setRange (1.0, 32.0, 1.0);
    slider.setValue (8.0);
    slider.setSize (60, 30);

    auto image = vardextest::paintToImage (slider);
    EXPECT_TRUE (vardextest::anyPixelDiffers (image, slider.getLocalBounds(), juce::Colours::transparentBlack));

    slider.setEnabled (false);
    image = vardextest::paintToImage (slider);
    EXPECT_EQ (image.getPixelAt (1, 1).getARGB(), 0x80000000u) << "disabled shade";
    slider.mouseDown (vardextest::mouseAt (slider, 30, 15));
    slider.mouseDrag (vardextest::mouseAt (slider, 30, -200, juce::ModifierKeys::leftButtonModifier, true, nullptr,
                                           juce::Point<float> (30, 15)));
    EXPECT_DOUBLE_EQ (slider.getValue(), 8.0);
    slider.setLookAndFeel (nullptr);
}

TEST (CurveSlider, CurveShapeAndLimits)
{
    // 0.5: the straight diagonal from (2, H) to (W, 2).
    const auto straight = CurveSlider::curvePath (0.5, 104, 104);
    const auto bounds = straight.getBounds();
    EXPECT_FLOAT_EQ (bounds.getX(), 2.0f);
    EXPECT_FLOAT_EQ (bounds.getBottom(), 100.0f);
    EXPECT_FLOAT_EQ (bounds.getRight(), 100.0f);
    EXPECT_FLOAT_EQ (bounds.getY(), 2.0f);
    // Its mid point lies on the diagonal; larger values bend up early.
    const auto midHeight = [] (double v) {
        const auto p = CurveSlider::curvePath (v, 104, 104);
        juce::Path::Iterator it (p);
        float y = 0.0f;
        while (it.next())
            if (std::abs (it.x1 - 51.0f) < 0.5f)
                y = it.y1;
        return y;
    };
    EXPECT_NEAR (midHeight (0.5), 51.0f, 0.6f);
    EXPECT_LT (midHeight (0.8), 40.0f);
    EXPECT_GT (midHeight (0.2), 60.0f);

    // Values outside 0.005..0.999 draw as the limits.
    EXPECT_EQ (CurveSlider::curvePath (1.5, 104, 104).toString(), CurveSlider::curvePath (0.999, 104, 104).toString());
    EXPECT_EQ (CurveSlider::curvePath (0.0, 104, 104).toString(), CurveSlider::curvePath (0.005, 104, 104).toString());

    // 6 px wide or less: only the straight line.
    juce::Path line;
    line.startNewSubPath (2.0f, 2.0f);
    line.lineTo (2.0f, 2.0f);
    EXPECT_EQ (CurveSlider::curvePath (0.7, 6, 6).toString(), line.toString());
}

TEST (PopupDisplayComponent, SizesToItsTextInTheSliderFont)
{
    VardexLookAndFeel lf;
    juce::Slider slider;
    slider.setLookAndFeel (&lf);
    {
        calvet::PopupDisplayComponent bubble (slider);
        bubble.updatePosition ("440.0 Hz");
        int w = 0, h = 0;
        bubble.getContentSize (w, h);
        EXPECT_TRUE (bubble.getFont().isBold());
        EXPECT_EQ (w, (int) std::ceil (bubble.getFont().getStringWidthFloat ("440.0 Hz")) + 12);
        EXPECT_EQ (h, (int) (bubble.getFont().getHeight() * 1.5f));
        EXPECT_TRUE (bubble.isAlwaysOnTop());
    }
    slider.setLookAndFeel (nullptr);
}

TEST (MacroKnob, IgnoresHoverButTurnsLikeAKnob)
{
    MacroKnob knob;
    knob.setValue (0.2);
    knob.mouseEnter (vardextest::mouseAt (knob, 30, 30));
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.2);
    EXPECT_FALSE (knob.dragFlagA);
    EXPECT_FALSE (knob.dragFlagB);
}

} // namespace KnobTests
