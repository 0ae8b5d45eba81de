#pragma once

// JUCE's own connection to the X display, for cases on a virtual display that need to act on it
// as JUCE's other users of it do (its OpenGL render thread, its window calls).
namespace vardextest
{
/** Makes a round trip on JUCE's display connection, as the OpenGL render thread does for each
    frame: every event the server had sent JUCE by then is read into Xlib's queue. Returns how
    many events Xlib then holds, or -1 when JUCE has no display connection. */
int roundTripOnJucesConnection();
} // namespace vardextest
