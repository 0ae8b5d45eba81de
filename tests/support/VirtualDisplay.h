#pragma once

// Cases that need a screen run this test program again under xvfb-run, one case a run, so
// the rest of the suite needs no display.
#include <juce_core/juce_core.h>

namespace vardextest
{
/** True inside the run that runTestOnVirtualDisplay started. */
bool isOnVirtualDisplay();

/** A bare X server has no window manager's atoms: errors about them are not fatal. */
void tolerateXErrors();

/** Runs the named case ("Suite.Case") of this program again on a private virtual X server,
    with or without its GLX extension, and expects it to pass; skips when xvfb-run is missing. */
void runTestOnVirtualDisplay (const juce::String& testName, bool withGlx);
} // namespace vardextest
