// Events that another call on JUCE's display connection has read into Xlib's queue (the OpenGL
// render thread makes such a call for every frame) reach the editor with no further event: the
// pointer's move is seen though nothing makes the connection readable again. The case runs
// this test program again under xvfb-run, so the rest of the suite needs no display.
#include <gtest/gtest.h>
#include "support/JuceConnection.h"
#include "support/MainScreenWindow.h"

namespace HeldEventsOnDisplayTests
{
TEST (HeldEventsOnDisplay, PointerMovesReadOffTheConnectionByAnotherCallReachTheEditor)
{
    if (! vardextest::isOnVirtualDisplay())
        return vardextest::runTestOnVirtualDisplay ("HeldEventsOnDisplay.PointerMovesReadOffTheConnectionByAnotherCallReachTheEditor", false);

    vardextest::MainScreenWindow window;
    ASSERT_NE (window.screen, nullptr);
    ASSERT_TRUE (window.started);

    auto& screen = *window.screen;
    const juce::Point<float> points[] = {
        window.centreOf (*screen.bottomTabs.getKeysPage()),
        window.centreOf (screen.filter1Panel.cutoffKnob),
        { 3.0f, 3.0f },
    };
    for (const auto point : points)
    {
        const auto p = point.roundToInt().toFloat(); // a pixel of the screen
        SCOPED_TRACE (p.toString());
        ASSERT_TRUE (window.pointer->sendMotion (p));
        // The move's events are read off the connection, into Xlib's queue, with no message
        // dispatched in between: nothing will make the connection readable for them again.
        ASSERT_GT (vardextest::roundTripOnJucesConnection(), 0);
        EXPECT_TRUE (vardextest::dispatchUntil ([&] { return window.pointer->hasSeen (p); })) << "the move waits in Xlib's queue";
    }
}
} // namespace HeldEventsOnDisplayTests
