// The filter panel's response display: the curve it draws, its limits, its timer and the
// XY drag over it.
#include <gtest/gtest.h>
#include "gui/synth/VAStateFilterDisplay.h"
#include "gui/synth/SynthColours.h"
#include "core/VardexAudioProcessor.h"
#include "core/PluginState.h"
#include "MouseEvents.h"
#include <algorithm>
#include <cmath>

namespace
{
// The tests derive their coordinates from these two, so a quarter width is 88 pixels and 0 dB lies
// on row 48, half the height.
constexpr int width = 352, height = 96;

// A filter display at the test size. Setting the bounds in the constructor matters: it gives the
// response its storage and its one value per column before anything is painted.
struct Display
{
    VAStateFilterDisplay display;
    Display() { display.setBounds (0, 0, width, height); }

    juce::Image paint()
    {
        // The image starts fully transparent, so an alpha of 0 later proves that nothing was drawn
        // at that pixel.
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        display.paint (g);
        return image;
    }
};

/** Rows where column x is (nearly) the accent colour at full strength: the stroke. */
std::vector<int> strokeRows (const juce::Image& image, int x)
{
    std::vector<int> rows;
    const auto accent = juce::Colour (0xffd8323c);
    for (int y = 0; y < image.getHeight(); ++y)
    {
        const auto p = image.getPixelAt (x, y);
        // Accent red is 216 and green 50, so red 205 to 227 and green 39 to 61 pass. The alpha
        // limit leaves out the stroke's antialiased edges, and the fill below the curve has to
        // stay outside these limits for the row checks to hold.
        if (p.getAlpha() > 230 && std::abs (p.getRed() - accent.getRed()) < 12 && std::abs (p.getGreen() - accent.getGreen()) < 12)
            rows.push_back (y);
    }
    return rows;
}

// The middle row of the stroke in column x, halved as an integer: rows 47 and 48 give 47, which is
// why callers allow a row or two of tolerance. A column without a stroke gives -1000, far from
// every row of the image.
int strokeCentre (const juce::Image& image, int x)
{
    const auto rows = strokeRows (image, x);
    if (rows.empty())
        return -1000;
    return (rows.front() + rows.back()) / 2;
}
} // namespace

// Kinds outside the known types (-1 and 9) have to behave as 0, "Off". Cutoff and resonance are
// set first, so the flat line comes from the kind and not from neutral settings.
TEST (FilterDisplay, NoTypeAndOffDrawAFlatLineAtMidHeight)
{
    Display d;
    d.display.setCutoff (500.0f);
    d.display.setResonance (1.0f);
    for (int kind : { -1, 0, 9 })
    {
        d.display.setKind (kind);
        const auto image = d.paint();
        for (int x : { 2, width / 3, width - 3 })
        {
            // Row 0 is the top, so row 42 has to be empty above the line and row 92 filled below
            // it.
            EXPECT_NEAR (strokeCentre (image, x), height / 2, 1) << "kind " << kind << " x " << x;
            EXPECT_EQ (image.getPixelAt (x, height / 2 - 6).getAlpha(), 0) << "nothing above the line";
            EXPECT_GT (image.getPixelAt (x, height - 4).getAlpha(), 0) << "filled below it";
        }
        // Compared exactly, not within a tolerance: without a filter the response holds plain
        // zeros.
        for (int i = 0; i < d.display.getResponseSize(); ++i)
            ASSERT_EQ (d.display.getResponse()[i], 0.0f);
    }
}

TEST (FilterDisplay, CurveIsTheFilterResponseOnALogAxis)
{
    Display d;
    d.display.setKind (1);
    d.display.setCutoff (1000.0f);
    d.display.setResonance (0.1f);
    const auto image = d.paint();
    // The response is laid out by the paint above, so the values are read only after it.
    ASSERT_EQ (d.display.getResponseSize(), width);

    // One value per column, the column's frequency on 20 Hz .. 20 kHz.
    const auto settings = d.display.getEffectiveSettings();
    for (int x : { 0, 60, 175, 290, width - 1 })
    {
        const double hz = calvet::VoiceFilterResponse::frequencyAt (x, width, 20.0, 20000.0);
        EXPECT_NEAR (d.display.getResponse()[x], calvet::VoiceFilterResponse::magnitudeDb (settings, hz), 1.0e-3);
    }

    // Bass at 0 dB (mid-height), the treble below the box, the cutoff's column in between.
    EXPECT_NEAR (strokeCentre (image, 5), height / 2, 1);
    // Column 342 is about 16.8 kHz, some four octaves above the cutoff. Low values run out of the
    // box and leave no stroke, unlike high ones, which are held at the top edge.
    EXPECT_TRUE (strokeRows (image, width - 10).empty());
    // The axis spans three decades over 351 column steps: log10 (1000 / 20) is 1.699, a third of
    // that is 0.566, and 351 times it rounds to column 199.
    const int cutoffColumn = (int) std::lround ((width - 1) * std::log10 (1000.0 / 20.0) / 3.0);
    const int atCutoff = strokeCentre (image, cutoffColumn);
    // Rows grow downwards, so a greater row is a lower level: with resonance at 0.1 the curve has
    // already dropped below 0 dB at the cutoff.
    EXPECT_GT (atCutoff, height / 2 + 2);
    EXPECT_NEAR (atCutoff, VAStateFilterDisplay::yForDecibels (d.display.getResponse()[cutoffColumn], height), 2.0);

    // Full resonance lifts the curve above the middle just below the cutoff; the stroke
    // stays inside the box.
    d.display.setResonance (1.0f);
    const auto resonant = d.paint();
    EXPECT_LT (strokeCentre (resonant, cutoffColumn - 2), height / 2 - 8);
    // Resonance is still 1.0 from the step before, which is what drives this type's peak past the
    // display's range.
    d.display.setKind (5);
    d.display.setSlope (1);
    const auto analog = d.paint();
    const auto* r = d.display.getResponse();
    const int peak = (int) (std::max_element (r, r + width) - r);
    // Checked first, because the top edge is only put to the test when the peak really exceeds the
    // range.
    ASSERT_GT (r[peak], VAStateFilterDisplay::rangeDb);   // the ladder near self-oscillation
    const auto peakRows = strokeRows (analog, peak);
    ASSERT_FALSE (peakRows.empty());
    EXPECT_LE (peakRows.front(), 1);   // held at the top edge, still drawn
}

TEST (FilterDisplay, CutoffAndResonanceAreLimitedAfterModulation)
{
    // Declared before the display, which keeps plain pointers to them, so they are destroyed after
    // it.
    std::atomic<float> cutoffModulation { 0.0f }, resonanceModulation { 0.0f };
    Display d;
    d.display.cutoffModulation = &cutoffModulation;
    d.display.resonanceModulation = &resonanceModulation;
    d.display.setKind (2);

    struct Case { float cutoff, modulation, expected; };
    // The limits, 40 and 18000 Hz, apply to the modulated value: 0.2 raises 1000 Hz by two octaves
    // to 4000, 2.0 ends at the upper limit and -1.0 at the lower. NaN counts as no modulation.
    for (const auto& c : { Case { 19000.0f, 0.0f, 18000.0f }, Case { 10.0f, 0.0f, 40.0f },
                           Case { 1000.0f, 0.2f, 4000.0f }, Case { 1000.0f, 2.0f, 18000.0f },
                           Case { 1000.0f, -1.0f, 40.0f }, Case { 1000.0f, NAN, 1000.0f } })
    {
        d.display.setCutoff (c.cutoff);
        cutoffModulation = c.modulation;
        EXPECT_FLOAT_EQ (d.display.getEffectiveCutoff(), c.expected) << c.cutoff << " + " << c.modulation;
    }

    // 19 kHz is drawn exactly as 18 kHz.
    cutoffModulation = 0.0f;
    d.display.setCutoff (18000.0f);
    d.paint();
    // A copy, since the next paint writes its values into the display's own buffer.
    const std::vector<float> at18k (d.display.getResponse(), d.display.getResponse() + width);
    d.display.setCutoff (19000.0f);
    d.paint();
    EXPECT_EQ (std::vector<float> (d.display.getResponse(), d.display.getResponse() + width), at18k);

    struct ResonanceCase { float resonance, modulation, expected; };
    // Resonance modulation is added, then limited to 0.01 .. 1: 0.5 + 0.8 gives 1.0, 0.1 - 0.5
    // gives 0.01, and 0.3 + 0.2 stays 0.5.
    for (const auto& c : { ResonanceCase { 0.5f, 0.8f, 1.0f }, ResonanceCase { 0.1f, -0.5f, 0.01f },
                           ResonanceCase { 0.3f, 0.2f, 0.5f }, ResonanceCase { 0.3f, NAN, 0.3f } })
    {
        d.display.setResonance (c.resonance);
        resonanceModulation = c.modulation;
        EXPECT_FLOAT_EQ (d.display.getEffectiveResonance(), c.expected);
    }
}

TEST (FilterDisplay, FollowsItsParametersByID)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    VAStateFilterDisplay one, two;
    for (const char* id : { "cut", "fRes", "fTyp", "fSl" })
        state.addParameterListener (id, &one);
    for (const char* id : { "cut2", "fRes2", "fTyp2", "fSl2" })
        state.addParameterListener (id, &two);

    // Registration hands over the current values: filter 1 starts as "Lowpass", filter 2 "Off".
    EXPECT_EQ (one.getKind(), 1);
    EXPECT_EQ (two.getKind(), 0);

    // Sets a parameter from its display text, converted to the normalised value the setter takes.
    // The flush comes before the display is read, as the test runs no message loop.
    auto set = [&state] (const char* id, const char* text)
    {
        auto* p = state.getParameter (id);
        p->setValueNotifyingHost (p->getValueForText (text));
        p->flushPendingUpdate();
    };
    set ("fTyp2", "Notch");
    set ("fSl2", "24");
    set ("cut2", "2500");
    auto* resonance = state.getParameter ("fRes2");
    resonance->setValueNotifyingHost (0.8f);
    resonance->flushPendingUpdate();
    EXPECT_EQ (two.getKind(), 4);
    EXPECT_EQ (two.getSlope(), 1);
    EXPECT_NEAR (two.getCutoff(), 2500.0f, 1.0f);
    // The position is the cutoff's place on the 20 Hz .. 20 kHz log axis: (3.398 - 1.301) / 3 is
    // about 0.699 for 2500 Hz.
    EXPECT_NEAR (two.getCutoffPosition(), (std::log10 (2500.0f) - std::log10 (20.0f)) / 3.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (two.getResonance(), resonance->getRealValue());
    EXPECT_GT (two.getResonance(), 0.5f);
    EXPECT_EQ (one.getKind(), 1);   // the other filter's display does not move
    EXPECT_EQ (one.getSlope(), 0);

    // Another parameter is ignored.
    const float cutoffBefore = one.getCutoff(), resonanceBefore = one.getResonance();
    one.parameterChanged (state.getParameter ("fDr"));
    one.parameterChanged (nullptr);
    EXPECT_EQ (one.getCutoff(), cutoffBefore);
    EXPECT_EQ (one.getResonance(), resonanceBefore);
    EXPECT_EQ (one.getKind(), 1);

    // The displays are destroyed before the processor, so they are unregistered here; otherwise
    // the state would be left with pointers to dead listeners.
    for (const char* id : { "cut", "fRes", "fTyp", "fSl" })
        state.removeParameterListener (id, &one);
    for (const char* id : { "cut2", "fRes2", "fTyp2", "fSl2" })
        state.removeParameterListener (id, &two);
}

TEST (FilterDisplay, DragMovesCutoffAcrossAndResonanceUp)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    auto* cutoff = state.getParameter ("cut");
    auto* resonance = state.getParameter ("fRes");
    Display d;
    d.display.cutoffParameter = cutoff;
    d.display.resonanceParameter = resonance;

    auto drag = [&d] (int x0, int y0, int x1, int y1)
    {
        d.display.mouseDown (mouse::at (d.display, (float) x0, (float) y0));
        d.display.mouseDrag (mouse::at (d.display, (float) x1, (float) y1));
        d.display.mouseUp (mouse::at (d.display, (float) x1, (float) y1));
    };

    struct Case { float cutoffStart, resonanceStart; int x0, y0, x1, y1; float cutoffEnd, resonanceEnd; const char* what; };
    // Cutoff gains dx / width and resonance loses dy / height, as y grows downwards. In "left and
    // down", -176 / 352 takes cutoff from 0.6 to 0.1 and 24 / 96 takes resonance from 0.5 to 0.25.
    // Positions outside the component count too, and results are limited to 0 .. 1.
    const Case cases[] = {
        { 0.2f, 0.3f, 50, 40, 50 + width / 4, 40, 0.45f, 0.3f, "a quarter width right" },
        { 0.2f, 0.3f, 50, 60, 50, 60 - height / 2, 0.2f, 0.8f, "half the height up" },
        { 0.6f, 0.5f, 100, 20, 100 - width / 2, 20 + height / 4, 0.1f, 0.25f, "left and down" },
        { 0.0f, 0.0f, 0, height, width, 0, 1.0f, 1.0f, "the full width and height" },
        { 0.5f, 0.5f, 0, height, width, 0, 1.0f, 1.0f, "limited at the top" },
        { 0.5f, 0.5f, width, 0, 0, height, 0.0f, 0.0f, "limited at the bottom" },
        { 0.4f, 0.6f, 70, 30, 70, 30, 0.4f, 0.6f, "a press without movement" },
    };
    for (const auto& c : cases)
    {
        cutoff->setValueNotifyingHost (c.cutoffStart);
        resonance->setValueNotifyingHost (c.resonanceStart);
        drag (c.x0, c.y0, c.x1, c.y1);
        EXPECT_NEAR (cutoff->getValue(), c.cutoffEnd, 1.0e-5f) << c.what;
        EXPECT_NEAR (resonance->getValue(), c.resonanceEnd, 1.0e-5f) << c.what;
    }

    // Drags add up from the last position, not from the press.
    cutoff->setValueNotifyingHost (0.5f);
    // Moves of 30 and 40 pixels make 70, so cutoff ends near 0.699. Adding each move's distance
    // from the press would count 30 + 70 and end near 0.784.
    d.display.mouseDown (mouse::at (d.display, 100.0f, 50.0f));
    d.display.mouseDrag (mouse::at (d.display, 130.0f, 50.0f));
    d.display.mouseDrag (mouse::at (d.display, 170.0f, 50.0f));
    d.display.mouseUp (mouse::at (d.display, 170.0f, 50.0f));
    EXPECT_NEAR (cutoff->getValue(), 0.5f + 70.0f / width, 1.0e-5f);

    // Without parameters a drag changes nothing and does not fail.
    Display unbound;
    unbound.display.mouseDown (mouse::at (unbound.display, 10.0f, 10.0f));
    unbound.display.mouseDrag (mouse::at (unbound.display, 90.0f, 5.0f));
    unbound.display.mouseUp (mouse::at (unbound.display, 90.0f, 5.0f));
}

TEST (FilterDisplay, HoverAndDragCross)
{
    Display d;
    // "Off" keeps the curve at row 48 with its fill below, so the probes at rows 5 and 20 can only
    // meet the cross.
    d.display.setKind (0);
    d.display.mouseEnter (mouse::at (d.display, 200.0f, 20.0f));
    d.display.mouseMove (mouse::at (d.display, 200.0f, 20.0f));
    auto image = d.paint();
    const auto grey = juce::Colours::lightgrey;
    // Only alpha and red are compared, and the accent's red (216) is close to light grey's (211),
    // so probes have to stay off the curve's stroke.
    auto isCross = [&grey] (juce::Colour c) { return c.getAlpha() > 150 && std::abs (c.getRed() - grey.getRed()) < 40; };
    // One probe on the vertical line, one on the horizontal line, and one off both.
    EXPECT_TRUE (isCross (image.getPixelAt (200, 5)));
    EXPECT_TRUE (isCross (image.getPixelAt (30, 20)));
    EXPECT_FALSE (isCross (image.getPixelAt (30, 5)));

    // While the button is down the cross sits at the drag position.
    d.display.mouseDown (mouse::at (d.display, 100.0f, 70.0f));
    d.display.mouseMove (mouse::at (d.display, 300.0f, 10.0f));
    image = d.paint();
    EXPECT_TRUE (isCross (image.getPixelAt (100, 5)));
    EXPECT_FALSE (isCross (image.getPixelAt (300, 5)));
    d.display.mouseUp (mouse::at (d.display, 100.0f, 70.0f));

    d.display.mouseExit (mouse::at (d.display, 0.0f, 0.0f));
    EXPECT_FALSE (isCross (d.paint().getPixelAt (300, 5)));
}

// advanceTimer tells whether a repaint is due and remembers the state it reported: nothing is
// painted here, yet a second call with unchanged inputs returns false.
TEST (FilterDisplay, TimerRepaintsOnlyForModulationOrChanges)
{
    std::atomic<float> cutoffModulation { 0.0f }, resonanceModulation { 0.0f };
    float third = 0.0f;
    Display d;
    d.display.cutoffModulation = &cutoffModulation;
    d.display.resonanceModulation = &resonanceModulation;

    EXPECT_TRUE (d.display.advanceTimer());   // the first layout
    EXPECT_FALSE (d.display.advanceTimer());
    EXPECT_FALSE (d.display.advanceTimer());

    cutoffModulation = 0.25f;
    EXPECT_TRUE (d.display.advanceTimer());
    EXPECT_FALSE (d.display.advanceTimer());  // held: the same curve
    cutoffModulation = 0.3f;
    EXPECT_TRUE (d.display.advanceTimer());   // every tick it moves
    // NaN never equals itself, so comparing raw values would ask for a repaint on every tick; the
    // second call below has to return false while NaN is held.
    cutoffModulation = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (d.display.advanceTimer());   // drawn as no modulation
    EXPECT_FALSE (d.display.advanceTimer());
    cutoffModulation = 0.25f;
    EXPECT_TRUE (d.display.advanceTimer());
    cutoffModulation = 0.0f;
    EXPECT_TRUE (d.display.advanceTimer());   // once more to draw it gone
    EXPECT_FALSE (d.display.advanceTimer());

    resonanceModulation = -0.1f;
    EXPECT_TRUE (d.display.advanceTimer());
    resonanceModulation = 0.0f;
    EXPECT_TRUE (d.display.advanceTimer());
    EXPECT_FALSE (d.display.advanceTimer());

    // The plus turns each captureless lambda into a function pointer; the lambdas' own types all
    // differ, and the braced list needs a single one.
    for (auto change : { +[] (VAStateFilterDisplay& x) { x.setKind (3); },
                         +[] (VAStateFilterDisplay& x) { x.setCutoff (400.0f); },
                         +[] (VAStateFilterDisplay& x) { x.setResonance (0.4f); },
                         +[] (VAStateFilterDisplay& x) { x.setSlope (1); } })
    {
        change (d.display);
        EXPECT_TRUE (d.display.advanceTimer());
        EXPECT_FALSE (d.display.advanceTimer());
    }

    double rate = 48000.0;
    // The source is captured by reference and asked again on each tick, so changing the local rate
    // is enough to be noticed.
    d.display.setSampleRateSource ([&rate] { return rate; });
    EXPECT_EQ (d.display.getSampleRate(), 48000.0);
    EXPECT_FALSE (d.display.advanceTimer());
    rate = 96000.0;
    EXPECT_TRUE (d.display.advanceTimer());
    EXPECT_EQ (d.display.getSampleRate(), 96000.0);
    rate = 0.0;   // a processor not prepared yet keeps the last rate
    EXPECT_FALSE (d.display.advanceTimer());

    // Attaching a value that is still 0 asks for no repaint; only its change to 2 does.
    d.display.thirdValue = &third;
    EXPECT_FALSE (d.display.advanceTimer());
    third = 2.0f;
    EXPECT_TRUE (d.display.advanceTimer());
    EXPECT_FALSE (d.display.advanceTimer());
}

TEST (FilterDisplay, ResizeMakesRoomSoPaintingDoesNotAllocate)
{
    Display d;
    d.display.setKind (1);
    // Checked before any paint: the room comes from the resize, at least ten values more than the
    // width.
    EXPECT_GE (d.display.getResponseCapacity(), (size_t) width + 10);
    // A reallocation would normally move the buffer, so the same address after painting each kind
    // shows that the reserved room was enough.
    const float* storage = d.display.getResponse();
    for (int kind : { 1, 2, 3, 4, 5, 6, 0 })
    {
        d.display.setKind (kind);
        d.paint();
        EXPECT_EQ (d.display.getResponse(), storage);
        EXPECT_EQ (d.display.getResponseSize(), width);
    }
    d.display.setBounds (0, 0, 700, 190);
    EXPECT_GE (d.display.getResponseCapacity(), (size_t) 710);
}
