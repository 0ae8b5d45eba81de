// The expression curve editor: inserting, removing, moving and bending points, the table the
// voices read, the polarity menu, the live dot, and indices that outlive the points they named.
#include "gui/synth/ExpressionEnvelope.h"
#include "MenuWalk.h"
#include "MouseEvents.h"
#include "tests/support/GuiTestHelpers.h"
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace ExpressionEnvelopeTests
{

namespace
{
struct Editor
{
    Editor() : shape ("ex1Sh", calvet::EnvelopeStages::expressionShape, true), editor (&shape)
    {
        shape.updateLookupTable (256);
        editor.setBounds (0, 0, 205, 205);   // x and y scales of 200
    }
    void press (float x, float y, juce::ModifierKeys mods = mouse::left(), int clicks = 1)
    {
        editor.mouseDown (mouse::at (editor, x, y, mods, clicks));
    }
    void drag (float x, float y) { editor.mouseDrag (mouse::at (editor, x, y)); }
    float table (int i) const { return shape.getLookupValue (i); }

    calvet::EnvelopeStages shape;
    ExpressionEnvelope editor;
};
} // namespace

TEST (ExpressionEnvelope, DoubleClickInsertsAPointInTimeOrderAndRebuildsTheTable)
{
    Editor e;
    ASSERT_EQ (e.shape.getNumPoints(), 2);
    EXPECT_NEAR (e.table (128), 128.0f / 255.0f, 0.01f);

    // Between the two points: a new point whose disc's top edge is at the mouse.
    e.press (105.0f, 20.0f, mouse::left(), 2);
    ASSERT_EQ (e.shape.getNumPoints(), 3);
    EXPECT_FLOAT_EQ (e.shape.getTime (1), 0.5f);
    EXPECT_FLOAT_EQ (e.shape.getAmp (1), 0.9f);
    EXPECT_FLOAT_EQ (e.editor.pointTop (1), 20.0f);
    EXPECT_NEAR (e.table (128), 0.9f, 0.02f);   // the voices read the new curve at once

    // On a point: nothing.
    e.press (e.editor.pointX (1) + 3.0f, 25.0f, mouse::left(), 2);
    EXPECT_EQ (e.shape.getNumPoints(), 3);

    // Outside every band (right next to a point, or past the last one): the point still goes
    // where its time belongs, so the times stay in order for the table.
    struct Case { float x; float expectedTime; };
    for (const auto& c : { Case { 105.0f + 16.0f, 0.58f }, Case { 204.0f, 0.995f }, Case { 0.0f, 0.0f } })
    {
        e.press (c.x, 150.0f, mouse::left(), 2);
        for (int k = 1; k < e.shape.getNumPoints(); ++k)
            ASSERT_LE (e.shape.getTime (k - 1), e.shape.getTime (k)) << c.x;
        EXPECT_FLOAT_EQ (e.shape.getTime (e.shape.getNumPoints() - 1), 1.0f) << c.x;
        EXPECT_FLOAT_EQ (e.shape.getTime (0), 0.0f) << c.x;
    }
    EXPECT_EQ (e.shape.getNumPoints(), 6);
}

TEST (ExpressionEnvelope, RightClickRemovesPointsButKeepsTwoAndOtherwiseOpensPolarity)
{
    Editor e;
    e.press (105.0f, 100.0f, mouse::left(), 2);
    ASSERT_EQ (e.shape.getNumPoints(), 3);
    e.press (105.0f, 100.0f, mouse::right());
    EXPECT_EQ (e.shape.getNumPoints(), 2);
    EXPECT_NEAR (e.table (128), 128.0f / 255.0f, 0.01f);

    // Two points left: the table needs them both.
    e.press (e.editor.pointX (0), e.editor.pointTop (0), mouse::right());
    e.press (e.editor.pointX (1), e.editor.pointTop (1), mouse::right());
    EXPECT_EQ (e.shape.getNumPoints(), 2);

    {
        menuwalk::ScopedChoice choice ({ "Negative" });
        e.press (100.0f, 150.0f, mouse::right());
        ASSERT_EQ (choice.shown, 1);
        const auto ticks = menuwalk::ticked (choice.lastItems);
        ASSERT_EQ (ticks.size(), 1u);
        EXPECT_EQ (ticks[0].path[0], "Positive");
    }
    EXPECT_EQ (e.shape.polarity.load(), (int) calvet::EnvelopeStages::negative);
    {
        menuwalk::ScopedChoice dismiss ({});
        e.press (100.0f, 150.0f, mouse::right());
    }
    EXPECT_EQ (e.shape.polarity.load(), (int) calvet::EnvelopeStages::negative);
}

TEST (ExpressionEnvelope, DraggingMovesPointsWithinTheirNeighboursAndBendsSegments)
{
    Editor e;
    e.press (105.0f, 100.0f, mouse::left(), 2);   // inner point at x 105

    // The first point moves only vertically.
    e.press (e.editor.pointX (0), e.editor.pointTop (0));
    ASSERT_EQ (e.editor.getHoveredPoint(), 0);
    e.drag (80.0f, 50.0f);
    EXPECT_FLOAT_EQ (e.shape.getTime (0), 0.0f);
    EXPECT_FLOAT_EQ (e.shape.getAmp (0), 0.75f);
    e.drag (80.0f, 500.0f);   // lowest: 1 - (h - 4) / (h - 5)
    EXPECT_FLOAT_EQ (e.shape.getAmp (0), 1.0f - 201.0f / 200.0f);

    // An inner point stops at its neighbours.
    e.press (e.editor.pointX (1), e.editor.pointTop (1));
    ASSERT_EQ (e.editor.getHoveredPoint(), 1);
    e.drag (300.0f, 100.0f);
    EXPECT_FLOAT_EQ (e.shape.getTime (1), 1.0f);

    // Bending a rising segment: dragging down raises its curvature, and the table follows.
    Editor b;
    const float before = b.table (64);
    b.press (100.0f, 100.0f);
    ASSERT_EQ (b.editor.getHoveredPoint(), -1);
    ASSERT_EQ (b.editor.getHoveredSegment(), 0);
    b.drag (100.0f, 120.0f);
    b.drag (100.0f, 140.0f);
    EXPECT_GT (b.shape.getCurve (0), 0.5f);
    EXPECT_NE (b.table (64), before);
}

// A press anywhere on a point's disc grabs the point where it was pressed: pressing the
// disc's centre (7.5 px below the point's top) and moving straight across leaves its level,
// straight up or down its time.
TEST (ExpressionEnvelope, AGrabbedPointKeepsItsOffsetToThePointer)
{
    struct Case
    {
        const char* name;
        std::vector<juce::Point<float>> moves; // drag steps, pixels from the press
        float time, amp;                       // the inner point's afterwards
    };
    // The inner point at time 0.5, level 0.5: x 105, top 100; 200 px per unit both ways.
    const Case cases[] = {
        { "straight down", { { 0.0f, 10.0f }, { 0.0f, 40.0f } }, 0.5f, 0.3f },
        { "straight across, 20 px right", { { 20.0f, 0.0f } }, 0.6f, 0.5f },
        { "20 px left and 20 px up", { { -20.0f, -20.0f } }, 0.4f, 0.6f },
        { "down past the bottom and back", { { 0.0f, 200.0f }, { 0.0f, 40.0f } }, 0.5f, 0.3f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Editor e;
        e.press (105.0f, 100.0f, mouse::left(), 2);
        ASSERT_EQ (e.shape.getNumPoints(), 3);

        const juce::Point<float> press { e.editor.pointX (1), e.editor.pointTop (1) + 7.5f };
        e.press (press.x, press.y);
        ASSERT_EQ (e.editor.getHoveredPoint(), 1);
        for (auto move : c.moves)
            e.drag (press.x + move.x, press.y + move.y);

        EXPECT_FLOAT_EQ (e.shape.getTime (1), c.time);
        EXPECT_FLOAT_EQ (e.shape.getAmp (1), c.amp);
    }
}

TEST (ExpressionEnvelope, FlatSegmentsNoBandAndStaleIndicesAreHarmless)
{
    // A flat segment keeps its curvature (its height is the divisor).
    Editor flat;
    flat.shape.setAmp (1, 0.0f);
    flat.shape.setCurve (0, 0.3f);
    flat.press (100.0f, 150.0f);
    ASSERT_EQ (flat.editor.getHoveredSegment(), 0);
    flat.drag (100.0f, 190.0f);
    EXPECT_FLOAT_EQ (flat.shape.getCurve (0), 0.3f);

    // A press in no band holds no segment, and a drag then changes nothing.
    Editor none;
    none.press (12.0f, 150.0f);
    EXPECT_EQ (none.editor.getHoveredSegment(), -1);
    EXPECT_EQ (none.editor.getHoveredPoint(), -1);
    none.drag (12.0f, 10.0f);
    EXPECT_FLOAT_EQ (none.shape.getCurve (0), 0.5f);
    EXPECT_FLOAT_EQ (none.shape.getAmp (1), 1.0f);

    // A held point that a state load took away is not dragged.
    Editor stale;
    stale.press (105.0f, 100.0f, mouse::left(), 2);
    stale.press (stale.editor.pointX (2), stale.editor.pointTop (2));
    ASSERT_EQ (stale.editor.getHoveredPoint(), 2);
    auto xml = stale.shape.createXml();
    calvet::EnvelopeStages twoPoints ("ex1Sh", calvet::EnvelopeStages::expressionShape, true);
    stale.shape.loadFromXml (*twoPoints.createXml());
    ASSERT_EQ (stale.shape.getNumPoints(), 2);
    EXPECT_EQ (stale.editor.getHoveredPoint(), -1);
    stale.drag (50.0f, 50.0f);
    EXPECT_FLOAT_EQ (stale.shape.getAmp (1), 1.0f);
    EXPECT_FLOAT_EQ (stale.shape.getTime (1), 1.0f);
}

TEST (ExpressionEnvelope, TheDotFollowsTheLiveInputAndTheFillFollowsPolarity)
{
    Editor e;
    e.shape.playheadPosition = 0.5f;
    e.shape.currentValue = 0.25f;
    e.editor.timerCallback();
    EXPECT_FLOAT_EQ (e.editor.getDotPosition().x - 7.0f, 0.5f * 200.0f + 5.0f + 2.0f - 7.0f);
    EXPECT_FLOAT_EQ (e.editor.getDotPosition().y, 0.75f * 200.0f);

    e.shape.playheadPosition = -1.0f;
    e.editor.timerCallback();
    EXPECT_EQ (e.editor.getDotPosition(), juce::Point<float>());

    // Positive fills below the ramp, negative above it.
    struct Case { int polarity; int x, y; bool filled; };
    for (const auto& c : { Case { 0, 150, 190, true }, Case { 0, 50, 20, false },
                           Case { 1, 50, 20, true }, Case { 1, 150, 190, false } })
    {
        e.shape.polarity = c.polarity;
        juce::Image image (juce::Image::ARGB, 205, 205, true);
        juce::Graphics g (image);
        e.editor.paintEntireComponent (g, false);
        EXPECT_EQ (image.getPixelAt (c.x, c.y).getAlpha() > 0, c.filled) << c.polarity << " " << c.x << "," << c.y;
    }
}

TEST (ExpressionEnvelope, SegmentPathsFollowTheirCurveType)
{
    // Straight at curvature 0.5, stairs hold flat steps, every type ends at the second point.
    for (int type = 0; type <= 4; ++type)
    {
        juce::Path path;
        ExpressionEnvelope::addSegment (path, 0.0f, 100.0f, 100.0f, 0.0f, type, 0.5f);
        EXPECT_EQ (path.getCurrentPosition(), juce::Point<float> (100.0f, 0.0f)) << type;
        EXPECT_TRUE (path.getBounds().getY() >= -0.01f && path.getBounds().getBottom() <= 100.01f) << type;
    }
    juce::Path straight;
    ExpressionEnvelope::addSegment (straight, 0.0f, 100.0f, 100.0f, 0.0f, 0, 0.5f);
    EXPECT_NEAR (straight.getPointAlongPath (straight.getLength() / 2).y, 50.0f, 0.5f);
}

// A held key publishes the same input and output every tick: the dot is redrawn only when
// it moves, and cleared once when the input stops.
TEST (ExpressionEnvelope, TimerRepaintsOnlyWhenTheDotMoves)
{
    Editor e;
    auto& repaints = vardextest::countRepaints (e.editor);

    struct Step { float input, output; int expectedRepaints; };
    const Step steps[] = {
        { -1.0f, 0.0f, 0 }, { 0.5f, 0.25f, 1 }, { 0.5f, 0.25f, 1 }, { 0.5f, 0.25f, 1 },
        { 0.5f, 0.3f, 2 }, { 0.6f, 0.3f, 3 }, { 0.6f, 0.3f, 3 }, { -1.0f, 0.0f, 4 }, { -1.0f, 0.0f, 4 },
    };
    for (const auto& step : steps)
    {
        e.shape.playheadPosition = step.input;
        e.shape.currentValue = step.output;
        e.editor.timerCallback();
        EXPECT_EQ (repaints.count, step.expectedRepaints) << "input " << step.input << ", output " << step.output;
    }
}

} // namespace ExpressionEnvelopeTests
