#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Hands the window events that the display connection has already read, but nobody has
    dispatched yet, to JUCE's own event dispatcher after a window of this process closes.

    On X11, JUCE 7.0.5 destroys a window with a synchronous round trip, which moves the events
    the closing caused (the exposure of whatever the window covered) off the connection into
    Xlib's queue. JUCE reads that queue only when the connection becomes readable again: a
    dialog closed from the keyboard, with no pointer motion afterwards, left its picture on
    the windows below until the next event arrived. JUCE tells the desktop's focus listeners,
    asynchronously, after every window of the process has gone (and whenever the keyboard
    focus moves), so the listener runs once the window is fully destroyed; it then lets JUCE
    dispatch whatever Xlib holds. Cheap when the queue is empty (no round trip), and it does
    nothing where there is no X display (other platforms, headless tools). One per editor. */
class QueuedWindowEvents : private juce::FocusChangeListener
{
public:
    QueuedWindowEvents();
    ~QueuedWindowEvents() override;

private:
    void globalFocusChanged (juce::Component*) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QueuedWindowEvents)
};
