#pragma once

// Cases that need a screen run this test program again under xvfb-run, one case a run, so
// the rest of the suite needs no display.
#include <juce_events/juce_events.h>
#include <functional>

namespace vardextest
{
/** True inside the run that runTestOnVirtualDisplay started. */
bool isOnVirtualDisplay();

/** A bare X server has no window manager's atoms: errors about them are not fatal. */
void tolerateXErrors();

/** Runs the named case ("Suite.Case") of this program again on a private virtual X server,
    with or without its GLX extension, and expects it to pass; skips when xvfb-run is missing. */
void runTestOnVirtualDisplay (const juce::String& testName, bool withGlx);

/** Dispatches messages until condition() holds or timeoutMs pass; returns condition(). A
    window's server answers late on a busy machine: wait for what the case needs, not for a
    fixed time. */
bool dispatchUntil (const std::function<bool()>& condition, int timeoutMs = 20000);

/** Dispatches messages until every message posted before the call has been delivered (the
    queue is first in, first out), so the asynchronous updates an event posted have run.
    False when that message was not delivered within the deadline. */
bool dispatchPostedMessages();
} // namespace vardextest
