#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// QueuedWindowEvents.cpp hands events to JUCE's X11 event loop through its internal classes
// (juce_linux_EventLoopInternal.h, XWindowSystem, X11Symbols), which are no public interface of
// JUCE and change between its versions; what it works around is 7.0.5's dispatching. Another
// version must be checked against its sources before the check below accepts it.
#if JUCE_MAJOR_VERSION != 7 || JUCE_MINOR_VERSION != 0 || JUCE_BUILDNUMBER != 5
 #error "QueuedWindowEvents uses X11 event-loop internals of JUCE 7.0.5: check gui/frame/QueuedWindowEvents.cpp against this JUCE version before building with it"
#endif

/** Hands the window events that the display connection has already read, but nobody has
    dispatched yet, to JUCE's own event dispatcher.

    On X11, JUCE 7.0.5 dispatches events when the display connection becomes readable, and
    then only those Xlib holds at that moment. Any round trip on the same connection reads
    the events waiting on it into Xlib's queue, where they stay until the next event makes
    the connection readable again:
    - JUCE destroys a window with a synchronous round trip, which moves the events the closing
      caused (the exposure of whatever the window covered) off the connection: a dialog closed
      from the keyboard, with no pointer motion afterwards, left its picture on the windows
      below. JUCE tells the desktop's focus listeners, asynchronously, after every window of
      the process has gone (and whenever the keyboard focus moves), so the listener runs once
      the window is fully destroyed.
    - The OpenGL render thread talks to the server on the same connection for every frame it
      shows: the pointer's motion, a button's release or the pointer leaving the window could
      wait there until the user moved the pointer again.
    So the queue is also looked at every few milliseconds while the editor is open. Cheap when
    it is empty (no round trip, no read), and nothing happens where there is no X display
    (other platforms, headless tools). One per editor. */
class QueuedWindowEvents : private juce::FocusChangeListener,
                           private juce::Timer
{
public:
    QueuedWindowEvents();
    ~QueuedWindowEvents() override;

    /** How often the queue is looked at: well within a frame. */
    static constexpr int checkMilliseconds = 10;

private:
    void globalFocusChanged (juce::Component*) override;
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QueuedWindowEvents)
};
