// JUCE's X11 declarations (its display, its Xlib entry points) come with the X headers, whose
// macros (None, Status, Bool...) must not reach other sources: this file compiles on its own,
// outside the unity batches.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "gui/frame/QueuedWindowEvents.h"
#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace
{
/** Lets JUCE dispatch the events Xlib has already queued on JUCE's display connection. */
void dispatchEventsXlibHolds()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;

    auto* display = windowSystem->getDisplay();
    auto* x = juce::X11Symbols::getInstance();
    int queued = 0;
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        // Only what Xlib already holds: no read from the connection, no round trip.
        queued = x->xEventsQueued (display, QueuedAlready);
    }

    // The connection's own callback, as when it turns readable: it dispatches every queued
    // event the way JUCE always does, in order, whichever loop (the Standalone's or a host's)
    // watches the connection.
    if (queued > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x->xConnectionNumber (display));
   #endif
}
} // namespace

QueuedWindowEvents::QueuedWindowEvents()
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
    startTimer (checkMilliseconds);
}

QueuedWindowEvents::~QueuedWindowEvents()
{
    stopTimer();
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void QueuedWindowEvents::globalFocusChanged (juce::Component*)
{
    // Called on the message thread from a message of its own, never inside the destruction
    // of the window.
    dispatchEventsXlibHolds();
}

void QueuedWindowEvents::timerCallback()
{
    // From the message loop, as JUCE's own dispatch of the connection runs.
    dispatchEventsXlibHolds();
}
