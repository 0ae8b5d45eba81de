// The main envelope editor: geometry, point editing rules, the panel's knob mapping.
#include <gtest/gtest.h>
#include <vector>
#include "gui/synth/MultiStageEnvelopeComponent.h"
#include "gui/synth/MouseEvents.h"
#include "tests/support/GuiTestHelpers.h"

namespace EnvelopeEditorTests
{

using calvet::EnvelopeStages;
using calvet::MultiStageEnvelopeDisplay;
using calvet::MultiStageEnvelopeComponent;

namespace
{
struct Point { float time, level; };

std::unique_ptr<EnvelopeStages> makeEnvelope (std::initializer_list<Point> points, int shape = EnvelopeStages::mainEnvelopeShape)
{
    auto env = std::make_unique<EnvelopeStages> ("maEn", shape, false);
    env->clearPoints();
    for (auto p : points)
        env->addPoint (p.time, p.level);
    return env;
}

/** A display 400 x 204: drawing height 200, left margin 0, 100 pixels per second (span 4). */
struct DisplayFixture
{
    explicit DisplayFixture (std::initializer_list<Point> points)
        : env (makeEnvelope (points)), display (*env)
    {
        display.setSize (400, 204);
    }

    float x (int i) { return display.getGeometry().getPointX (i); }
    float y (int i) { return display.getGeometry().getPointY (i); }
    void drag (int point, int toX, int toY)
    {
        display.pointerPressed ((int) x (point) + 1, (int) y (point) + 1, true, false, 1);
        display.pointerDragged (toX, toY);
        display.pointerReleased();
    }

    std::unique_ptr<EnvelopeStages> env;
    MultiStageEnvelopeDisplay display;
};
} // namespace

TEST (EnvelopeGeometry, PlacesPointsAndFindsSegmentsAndPointsUnderTheMouse)
{
    DisplayFixture f ({ { 0.0f, 0.0f }, { 1.0f, 1.0f }, { 1.0f, 0.5f } });
    auto& g = f.display.getGeometry();
    EXPECT_FLOAT_EQ (g.pixelsPerUnit, 100.0f);
    EXPECT_FLOAT_EQ (g.getPointX (1), 100.0f);
    EXPECT_FLOAT_EQ (g.getPointX (2), 200.0f);
    EXPECT_FLOAT_EQ (g.getPointY (2), 100.0f);

    struct Case { float x; int segment; };
    const Case cases[] = {
        { 50.0f, 0 },   // inside segment 0
        { 10.0f, 2 },   // within the margin after point 0: no segment (after the last)
        { 95.0f, 2 },   // within the dot before point 1
        { 150.0f, 1 },
        { 300.0f, 2 },  // right of the last point
    };
    for (auto c : cases)
        EXPECT_EQ (g.getSegmentAt (c.x), c.segment) << c.x;

    EXPECT_EQ (g.getPointAt (105.0f, 5.0f), 1);
    EXPECT_EQ (g.getPointAt (130.0f, 5.0f), -1);

    g.scrollOffset = 50.0f;
    EXPECT_FLOAT_EQ (g.getPointX (1), 50.0f);
    EXPECT_FLOAT_EQ (g.getStageTimeAt (2, 100.0f), 0.5f); // 1.5 s absolute, point 1 at 1 s
}

TEST (EnvelopeGeometry, TimeLabelsInMillisecondsAndSecondsAndBarsAtTheTempo)
{
    struct Case { float time; bool tempoSync; const char* text; };
    const Case cases[] = {
        { 0.25f, false, "250 ms" }, { 1.5f, false, "1.50 sec" }, { 0.999f, false, "999 ms" },
        { 1.0f, false, "1.00 sec" }, { 0.5f, true, "1.00 sec" }, // half a bar of 4/4 at 120 BPM
        { 0.125f, true, "250 ms" },
    };
    for (auto c : cases)
    {
        auto env = makeEnvelope ({ { 0.0f, 0.0f }, { c.time, 1.0f } });
        calvet::EnvelopeGeometry g (env.get());
        g.tempoSync = c.tempoSync;
        EXPECT_EQ (g.getTimeLabel (1), c.text) << c.time;
    }
}

TEST (EnvelopeGeometry, SnappedStageTimesAndAFlatSegmentKeepsItsCurve)
{
    auto env = makeEnvelope ({ { 0.0f, 0.5f }, { 1.0f, 0.5f }, { 1.0f, 0.0f } });
    calvet::EnvelopeGeometry g (env.get());
    g.tempoSync = false;
    g.leftMargin = 0.0f;
    g.width = 400.0f;
    g.visibleSpan = 1.0f;
    g.drawingHeight = 200.0f;
    g.updatePixelsPerUnit();
    g.snapToGrid = true; // 4 x 4 cells per unit: a sixteenth
    EXPECT_FLOAT_EQ (g.getStageTimeAt (0, 110.0f), 0.25f);
    EXPECT_FLOAT_EQ (g.getStageTimeAt (0, 120.0f), 0.3125f);

    g.setCurveFromY (0, 150.0f); // both ends at one level: no handle to move
    EXPECT_FLOAT_EQ (env->getCurve (0), 0.5f);
    g.setCurveFromY (1, 4.0f + 100.0f + 50.0f); // half way down segment 1
    EXPECT_FLOAT_EQ (env->getCurve (1), 0.5f);
    g.setCurveFromY (1, 4.0f + 100.0f + 25.0f);
    EXPECT_FLOAT_EQ (env->getCurve (1), 0.75f);
}

TEST (MultiStageEnvelopeDisplay, DragRulesForTimesAndLevels)
{
    DisplayFixture f ({ { 0.2f, 0.0f }, { 0.5f, 1.0f }, { 0.5f, 0.8f }, { 0.5f, 0.6f }, { 0.5f, 0.4f }, { 0.5f, 0.0f } });
    auto& env = *f.env;

    f.drag (0, 300, 150); // point 0 keeps its time; its level follows
    EXPECT_FLOAT_EQ (env.getTime (0), 0.2f);
    EXPECT_NEAR (env.getAmp (0), 0.255f, 0.001f);

    for (int fixedLevel : { 1, 2, 5 }) // the attack peak, hold end and last point keep their levels
    {
        const float before = env.getAmp (fixedLevel);
        f.drag (fixedLevel, (int) f.x (fixedLevel) + 10, (int) f.y (fixedLevel) + 60);
        EXPECT_FLOAT_EQ (env.getAmp (fixedLevel), before) << fixedLevel;
    }

    // Point 3 moves in time and level.
    f.drag (3, (int) f.x (3) + 20, (int) f.y (3) - 40);
    EXPECT_NEAR (env.getAmp (3), 0.8f, 0.011f);

    // Dragged past its successor, a point takes it along; it cannot go before its predecessor.
    const float successorGap = env.getTime (4);
    f.drag (3, 390, (int) f.y (3));
    EXPECT_GT (f.x (3), f.x (4) - successorGap * 100.0f - 1.0f);
    EXPECT_FLOAT_EQ (env.getTime (4), successorGap);
    EXPECT_NEAR (f.x (4) - f.x (3), successorGap * 100.0f, 1.0e-3f);
    f.drag (3, 0, (int) f.y (3));
    EXPECT_FLOAT_EQ (env.getTime (3), 0.0f);
    EXPECT_FLOAT_EQ (f.x (3), f.x (2));
}

TEST (MultiStageEnvelopeDisplay, SnappedDragLandsOnSixteenths)
{
    DisplayFixture f ({ { 0.0f, 0.0f }, { 0.5f, 1.0f }, { 0.3f, 0.0f } });
    f.display.setVisibleSpan (1.0f); // 400 px per unit
    f.display.setSnapToGrid (true);
    for (int x : { 250, 301, 333, 390 })
    {
        f.drag (2, x, (int) f.y (2));
        const float position = f.display.getGeometry().getPointPosition (2);
        EXPECT_FLOAT_EQ (position * 16.0f, std::round (position * 16.0f)) << x;
    }
}

// A press anywhere on a point's dot grabs the point where it was pressed: the drag moves it
// by the pointer's travel, so pressing the dot's centre and moving straight up or down
// leaves its time alone. Through the display's own pointer events: press, drag, release.
TEST (MultiStageEnvelopeDisplay, AGrabbedPointKeepsItsOffsetToThePointer)
{
    struct Case
    {
        const char* name;
        int point;
        bool snap;
        std::vector<juce::Point<int>> moves; // drag steps, pixels from the press
        float time, level;                   // the point's afterwards
    };
    // Points at 0, 0.5, 0.75, 1.25 and 2.05 s (x 0, 50, 75, 125, 205); 100 px a second,
    // 200 px from level 1 to level 0.
    const Case cases[] = {
        { "release, straight down", 4, false, { { 0, 10 }, { 0, 30 } }, 0.8f, 0.2f },
        { "release, 20 px right", 4, false, { { 20, 0 } }, 1.0f, 0.2f },
        { "release, 20 px left and back", 4, false, { { -20, 0 }, { 0, 0 } }, 0.8f, 0.2f },
        { "sustain, straight up", 3, false, { { 0, -30 } }, 0.5f, 0.75f },
        { "sustain, 20 px right", 3, false, { { 20, 0 } }, 0.7f, 0.6f },
        { "sustain, 20 px left and 20 px down", 3, false, { { -20, 20 } }, 0.3f, 0.5f },
        { "sustain, up past the top and back", 3, false, { { 0, -150 }, { 0, -30 } }, 0.5f, 0.75f },
        // Snapping puts the grabbed point (2.05 s) on the nearest sixteenth, not the pointer.
        { "release, straight down, snapping", 4, true, { { 0, 30 } }, 0.8125f, 0.2f },
        { "release, 20 px right, snapping", 4, true, { { 20, 0 } }, 1.0f, 0.2f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DisplayFixture f ({ { 0.0f, 0.0f }, { 0.5f, 1.0f }, { 0.25f, 1.0f }, { 0.5f, 0.6f }, { 0.8f, 0.2f } });
        f.display.setSnapToGrid (c.snap);
        auto& display = f.display;

        // The dot is 15 x 15 from the point's corner: its centre pixel is 7 px in.
        const juce::Point<int> press { (int) f.x (c.point) + 7, (int) f.y (c.point) + 7 };
        ASSERT_EQ (display.getGeometry().getPointAt ((float) press.x, (float) press.y), c.point);

        display.mouseDown (mouse::at (display, (float) press.x, (float) press.y));
        for (auto move : c.moves)
            display.mouseDrag (mouse::at (display, (float) (press.x + move.x), (float) (press.y + move.y)));
        display.mouseUp (mouse::at (display, (float) (press.x + c.moves.back().x), (float) (press.y + c.moves.back().y)));

        EXPECT_FLOAT_EQ (f.env->getTime (c.point), c.time);
        EXPECT_FLOAT_EQ (f.env->getAmp (c.point), c.level);
        EXPECT_FLOAT_EQ (f.env->getTime (c.point - 1), c.point == 4 ? 0.5f : 0.25f) << "the point before stays";
    }
}

TEST (MultiStageEnvelopeDisplay, DoubleClickInsertsOnlyWherePointsFollowInOrder)
{
    DisplayFixture f ({ { 0.0f, 0.0f }, { 1.0f, 1.0f }, { 1.0f, 0.0f } });
    auto& env = *f.env;

    // Inside segment 0 at 0.5 s: a new point 1 lasting 0.5 s; later points keep their durations.
    f.display.pointerPressed (50, 52, true, false, 2);
    ASSERT_EQ (env.getNumPoints(), 4);
    EXPECT_FLOAT_EQ (env.getTime (1), 0.5f);
    EXPECT_NEAR (env.getAmp (1), 0.74f, 1.0e-6f);
    EXPECT_FLOAT_EQ (env.getTime (2), 1.0f);
    EXPECT_FLOAT_EQ (f.x (3), 250.0f);

    // Just left of point 2's dot: no segment matches, so the click falls to "after the last
    // point", whose duration would be negative: nothing is inserted.
    f.display.pointerPressed ((int) f.x (2) - 5, 20, true, false, 2);
    EXPECT_EQ (env.getNumPoints(), 4);

    // Right of the last point appends a point.
    f.display.pointerPressed (350, 200, true, false, 2);
    ASSERT_EQ (env.getNumPoints(), 5);
    EXPECT_FLOAT_EQ (env.getTime (4), 1.0f);

    f.display.setSimpleMode (true); // the main screen's compact display inserts nothing and opens no menu
    f.display.pointerPressed (380, 100, true, false, 2);
    EXPECT_EQ (env.getNumPoints(), 5);
    EXPECT_EQ (f.display.pointerPressed ((int) f.x (1) + 1, (int) f.y (1) + 1, false, true, 1), -1);
}

TEST (MultiStageEnvelopeDisplay, PointMenuKeepsTwoPointsAndValidLoopIndices)
{
    DisplayFixture f ({ { 0.0f, 0.0f }, { 0.1f, 1.0f }, { 0.1f, 0.5f }, { 0.1f, 0.0f } });
    auto& env = *f.env;
    EXPECT_EQ (f.display.pointerPressed ((int) f.x (2) + 1, (int) f.y (2) + 1, false, true, 1), 2);

    f.display.applyPointMenuChoice (3, MultiStageEnvelopeDisplay::setLoopEndItem);
    f.display.applyPointMenuChoice (2, MultiStageEnvelopeDisplay::setLoopStartItem);
    EXPECT_EQ (env.loopEnd.load(), 3);
    EXPECT_EQ (env.loopStart.load(), 2);

    // Deleting the last point leaves the stored loop end inside the points.
    f.display.applyPointMenuChoice (3, MultiStageEnvelopeDisplay::deletePointItem);
    ASSERT_EQ (env.getNumPoints(), 3);
    EXPECT_LE (env.loopEnd.load(), 2);
    EXPECT_LE (env.loopStart.load(), 2);

    f.display.applyPointMenuChoice (0, MultiStageEnvelopeDisplay::deletePointItem);
    ASSERT_EQ (env.getNumPoints(), 2);
    f.display.applyPointMenuChoice (1, MultiStageEnvelopeDisplay::deletePointItem);
    EXPECT_EQ (env.getNumPoints(), 2);
    EXPECT_LE (env.loopEnd.load(), 1);
    EXPECT_LE (env.loopStart.load(), 1);

    // The menu shows the refusal: "Delete Point" is disabled at two points.
    auto menu = f.display.buildPointMenu (1);
    juce::PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().text, "Delete Point");
    EXPECT_FALSE (it.getItem().isEnabled);

    f.display.applyPointMenuChoice (0, MultiStageEnvelopeDisplay::setLoopEndItem); // loop end at least 1
    EXPECT_EQ (env.loopEnd.load(), 1);
}

TEST (MultiStageEnvelopeDisplay, PlayMarkerFollowsThePlayerAndClearsWhenItRestarts)
{
    DisplayFixture f ({ { 0.0f, 0.0f }, { 1.0f, 1.0f }, { 1.0f, 0.0f } });
    f.env->currentStage = 1;
    f.env->playheadPosition = 0.5f;
    f.display.updatePlayMarker();
    EXPECT_EQ (f.display.getPlayStage(), 1);
    EXPECT_FLOAT_EQ (f.display.getPlayDistance(), 52.0f);

    f.env->currentStage = -1;
    f.display.updatePlayMarker(); // idle but not restarted: the marker stays
    EXPECT_EQ (f.display.getPlayStage(), 1);
    f.env->playheadPosition = 0.0f;
    f.display.updatePlayMarker();
    EXPECT_EQ (f.display.getPlayStage(), -1);
}

// A held note publishes the same stage and time tick after tick: the display redraws only
// when the marker moves, the hold flag (shown in the points' colours) changes, or the
// marker is cleared.
TEST (MultiStageEnvelopeDisplay, TimerRepaintsOnlyWhenTheMarkerOrTheHoldChanges)
{
    DisplayFixture f ({ { 0.0f, 0.0f }, { 1.0f, 1.0f }, { 1.0f, 0.5f }, { 1.0f, 0.0f } });
    auto& repaints = vardextest::countRepaints (f.display);

    struct Step { int stage; float elapsed; bool holding; int expectedRepaints; };
    const Step steps[] = {
        { -1, 0.0f, false, 0 },   // idle from the start: nothing drawn, nothing to redraw
        { 0, 0.1f, false, 1 },    // attack moving
        { 0, 0.3f, false, 2 },
        { 1, 0.2f, false, 3 },    // next stage
        { 1, 0.2f, false, 3 },    // sustain reached, the time holds
        { 1, 0.2f, true, 4 },     // the hold flag turns on
        { 1, 0.2f, true, 4 },
        { 1, 0.2f, true, 4 },
        { 2, 0.05f, false, 5 },   // released
        { -1, 0.05f, false, 5 },  // finished: the marker stays where it was
        { -1, 0.05f, false, 5 },
        { -1, 0.0f, false, 6 },   // a new note began: the marker is cleared once
        { -1, 0.0f, false, 6 },
    };
    for (const auto& step : steps)
    {
        f.env->currentStage = step.stage;
        f.env->playheadPosition = step.elapsed;
        f.env->sustaining = step.holding;
        f.display.updatePlayMarker();
        EXPECT_EQ (repaints.count, step.expectedRepaints) << "stage " << step.stage << " at " << step.elapsed;
    }
}

TEST (MultiStageEnvelopeDisplay, DrawsSegmentsOnlyFromTwoPoints)
{
    for (int points : { 1, 2 })
    {
        auto env = makeEnvelope ({ { 0.0f, 1.0f }, { 2.0f, 1.0f } });
        if (points == 1)
            env->removePoint (1); // the model itself allows it; the display must cope
        MultiStageEnvelopeDisplay display (*env);
        display.setSimpleMode (true); // no grid lines under the probes
        display.setSize (400, 204);
        juce::Image image (juce::Image::ARGB, 400, 204, true);
        juce::Graphics g (image);
        display.paintEntireComponent (g, false);
        // The middle of the segment's filled area.
        EXPECT_EQ (image.getPixelAt (100, 150).getAlpha() > 0, points == 2) << points;
        EXPECT_GT (image.getPixelAt (7, 7).getAlpha(), 0) << points; // the first point's dot
    }
}

//==============================================================================
TEST (MultiStageEnvelopeComponent, KnobsFollowDraggedPointsAndMoveTheirPoints)
{
    auto env = std::make_unique<EnvelopeStages> ("maEn", EnvelopeStages::mainEnvelopeShape, false);
    MultiStageEnvelopeComponent panel (*env);
    panel.setSize (600, 300);
    juce::Slider attack, decay, sustain, release;
    for (auto* s : { &attack, &decay, &sustain, &release })
        s->setRange (0.0, 10.0);
    panel.attachKnobs (&attack, nullptr, &decay, &sustain, &release);
    EXPECT_FLOAT_EQ ((float) attack.getValue(), env->getTime (1));
    EXPECT_FLOAT_EQ ((float) release.getValue(), env->getTime (4));

    // A drag through the display's own pointer handlers: press on the point, move, release.
    auto& display = panel.getDisplay();
    auto drag = [&display] (int point, float dx, float dy)
    {
        const auto& geometry = display.getGeometry();
        const float x = geometry.getPointX (point), y = geometry.getPointY (point);
        ASSERT_EQ (geometry.getPointAt (x, y), point);
        display.mouseDown (mouse::at (display, x, y));
        display.mouseDrag (mouse::at (display, x + dx, y + dy));
        display.mouseUp (mouse::at (display, x + dx, y + dy));
    };

    const float decayBefore = env->getTime (3), sustainBefore = env->getAmp (3);
    env->loopStart = 3;
    drag (3, 20.0f, 30.0f); // the decay end moves the decay and the sustain knobs
    EXPECT_GT (env->getTime (3), decayBefore);
    EXPECT_LT (env->getAmp (3), sustainBefore);
    EXPECT_FLOAT_EQ ((float) decay.getValue(), env->getTime (3));
    EXPECT_FLOAT_EQ ((float) sustain.getValue(), env->getAmp (3));

    const float releaseBefore = env->getTime (4);
    drag (4, 25.0f, 0.0f);
    EXPECT_GT (env->getTime (4), releaseBefore);
    EXPECT_FLOAT_EQ ((float) release.getValue(), env->getTime (4));

    env->loopStart = 2; // sustain is the level of the loop-start point, wherever it is
    sustain.setValue (0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (env->getAmp (2), 0.25f);
    attack.setValue (0.3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (env->getTime (1), 0.3f);
}

TEST (MultiStageEnvelopeComponent, ControlsWithoutTheirPointChangeNothing)
{
    auto env = makeEnvelope ({ { 0.0f, 0.0f }, { 0.5f, 1.0f } });
    MultiStageEnvelopeComponent panel (*env);
    juce::Slider decay, release;
    panel.attachKnobs (nullptr, nullptr, &decay, nullptr, &release);
    decay.setValue (0.9, juce::sendNotificationSync); // there is no point 3
    panel.getOwnSlider (MultiStageEnvelopeComponent::holdControl).setValue (0.7, juce::sendNotificationSync);
    EXPECT_EQ (env->getNumPoints(), 2);
    EXPECT_FLOAT_EQ (env->getTime (1), 0.5f);
    EXPECT_FALSE (panel.readControlValue (MultiStageEnvelopeComponent::decayControl).has_value());
    release.setValue (0.8, juce::sendNotificationSync); // release is point 1 here
    EXPECT_FLOAT_EQ (env->getTime (1), 0.8f);
}

TEST (MultiStageEnvelopeComponent, CompactLayoutShowsOnlyTheSimpleDisplay)
{
    auto env = std::make_unique<EnvelopeStages> ("maEn", EnvelopeStages::mainEnvelopeShape, false);
    MultiStageEnvelopeComponent panel (*env);
    panel.setCompactLayout();
    panel.hideKnobs();
    panel.setSize (500, 200);
    EXPECT_FALSE (panel.getOptions().isVisible());
    EXPECT_FALSE (panel.getScrollBar().isVisible());
    EXPECT_EQ (panel.getDisplay().getBounds(), juce::Rectangle<int> (0, 10, 500, 190));
    EXPECT_TRUE (panel.getDisplay().isSimpleMode());
}

} // namespace EnvelopeEditorTests
