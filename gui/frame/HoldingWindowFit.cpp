// JUCE's X11 declarations (its display, its Xlib entry points) come with the X headers, whose
// macros (None, Status, Bool...) must not reach other sources: this file compiles on its own,
// outside the unity batches.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "gui/frame/HoldingWindowFit.h"

namespace
{
#if JUCE_LINUX || JUCE_BSD
struct StretchingStates
{
    bool maximised = false, fullScreen = false;
};

::Display* getXDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

::Window getXWindow (juce::Component& desktopWindow)
{
    auto* peer = desktopWindow.getPeer();
    return peer != nullptr ? (::Window) peer->getNativeHandle() : 0;
}

/** The window manager's _NET_WM_STATE of the window, read from the server. */
StretchingStates readStates (::Display* display, ::Window window)
{
    using juce::XWindowSystemUtilities::Atoms;
    StretchingStates states;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto stateAtom = Atoms::getIfExists (display, "_NET_WM_STATE");
    if (stateAtom == None)
        return states; // no window manager has ever set a state on this server

    const Atom maximisedAtoms[] = { Atoms::getIfExists (display, "_NET_WM_STATE_MAXIMIZED_HORZ"),
                                    Atoms::getIfExists (display, "_NET_WM_STATE_MAXIMIZED_VERT") };
    const Atom fullScreenAtom = Atoms::getIfExists (display, "_NET_WM_STATE_FULLSCREEN");

    juce::XWindowSystemUtilities::GetXProperty property (display, window, stateAtom, 0, 64, false, XA_ATOM);
    if (! (property.success && property.actualFormat == 32 && property.actualType == XA_ATOM))
        return states;

    const auto* atoms = juce::unalignedPointerCast<const long*> (property.data);
    for (unsigned long i = 0; i < property.numItems; ++i)
    {
        const auto atom = (Atom) atoms[i];
        if (atom == None)
            continue;
        if (atom == maximisedAtoms[0] || atom == maximisedAtoms[1])
            states.maximised = true;
        if (atom == fullScreenAtom)
            states.fullScreen = true;
    }
    return states;
}

/** Asks the window manager, as the EWMH has a client do it, to remove up to two states. */
void askToRemoveStates (::Display* display, ::Window window, const char* first, const char* second)
{
    using juce::XWindowSystemUtilities::Atoms;
    auto* x = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.format = 32;
    event.xclient.message_type = Atoms::getCreating (display, "_NET_WM_STATE");
    event.xclient.data.l[0] = 0; // remove
    event.xclient.data.l[1] = (long) Atoms::getCreating (display, first);
    event.xclient.data.l[2] = second != nullptr ? (long) Atoms::getCreating (display, second) : 0;
    event.xclient.data.l[3] = 1; // from an application
    const auto root = x->xRootWindow (display, x->xDefaultScreen (display));
    x->xSendEvent (display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    x->xFlush (display);
}
/** Where the server has the window, in JUCE's logical pixels; empty when unknown. */
std::optional<juce::Rectangle<int>> readServerBounds (juce::Component& desktopWindow)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    const auto window = getXWindow (desktopWindow);
    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr || window == 0)
        return {};
    const auto physical = windowSystem->getWindowBounds (window, 0);
    if (physical.isEmpty())
        return {};
    return juce::Desktop::getInstance().getDisplays().physicalToLogical (physical);
}
#endif
} // namespace

HoldingWindowFit::HoldingWindowFit (juce::Component& editorToWatch) : editor (editorToWatch)
{
    editor.addComponentListener (this);
}

HoldingWindowFit::~HoldingWindowFit()
{
    watch (nullptr);
    editor.removeComponentListener (this);
}

void HoldingWindowFit::handBackStretchingStates (juce::Component& desktopWindow)
{
   #if JUCE_LINUX || JUCE_BSD
    // A window manager sets the state before it stretches the window, so the state is there
    // to read when the window hears of its new bounds.
    auto* display = getXDisplay();
    const auto xWindow = getXWindow (desktopWindow);
    if (display == nullptr || xWindow == 0)
        return;
    const auto states = readStates (display, xWindow);
    if (states.maximised)
        askToRemoveStates (display, xWindow, "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_MAXIMIZED_VERT");
    if (states.fullScreen)
        askToRemoveStates (display, xWindow, "_NET_WM_STATE_FULLSCREEN", nullptr);
   #else
    juce::ignoreUnused (desktopWindow);
   #endif
}

std::optional<juce::Rectangle<int>> HoldingWindowFit::getServerBounds (juce::Component& desktopWindow)
{
   #if JUCE_LINUX || JUCE_BSD
    if (auto physical = readServerBounds (desktopWindow))
        return (physical->toFloat() / desktopWindow.getDesktopScaleFactor()).toNearestInt();
   #else
    juce::ignoreUnused (desktopWindow);
   #endif
    return {};
}

void HoldingWindowFit::componentParentHierarchyChanged (juce::Component&)
{
    // The Standalone builds the editor, puts it in its content component and then the content
    // in the window: the window is known once the whole chain is in place.
    auto* top = editor.getTopLevelComponent();
    watch (top != &editor ? dynamic_cast<juce::ResizableWindow*> (top) : nullptr);
}

void HoldingWindowFit::watch (juce::ResizableWindow* newWindow)
{
    if (window == newWindow)
        return;
    stopTimer();
    if (window != nullptr)
        window->removeComponentListener (this);
    window = newWindow;
    lastCorrected = toldOf = {};
    retries = 0;
    if (window != nullptr)
        window->addComponentListener (this);
}

void HoldingWindowFit::componentBeingDeleted (juce::Component& component)
{
    if (&component == window.getComponent())
        watch (nullptr);
}

void HoldingWindowFit::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (correcting || &component != window.getComponent() || ! window->isOnDesktop())
        return; // the window's own correction, heard while it is made
    handBackStretchingStates (*window);
    if (wasResized && ! window->isFullScreen() && ! window->isMinimised())
    {
        // Called after the window has laid out its content for the new size, and after any
        // resize that the content asked for on the way: a size that suits the editor stays. A
        // window manager that answers the correction with its own size again is asked again
        // later, a few times with growing pauses and only with the pointer's buttons up: at
        // once would start a round of requests and refusals with one that keeps the window at
        // a size.
        if (window->getBounds() != lastCorrected)
            correct();
    }
    startTimer (checkMilliseconds << (2 * retries));
}

void HoldingWindowFit::timerCallback()
{
    if (window == nullptr || ! window->isOnDesktop())
    {
        stopTimer();
        return;
    }
    if (juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown())
        return; // a drag goes on, the window manager's or the window's own
    stopTimer();

    // A window manager may drop a request without a word (openbox does while it drags): the
    // window then believes in the size it asked for. The server's is the one shown.
    const auto shown = getServerBounds (*window);
    if (shown.has_value() && *shown != window->getBounds() && *shown != toldOf)
    {
        toldOf = *shown;
        window->setBounds (*shown); // lays the window out for it, and corrects it as above
        return;
    }
    if (window->getBounds() == lastCorrected && retries < maximumRetries)
    {
        ++retries;
        correct();
        startTimer (checkMilliseconds); // to see what became of the request
    }
}

void HoldingWindowFit::correct()
{
    const auto given = window->getBounds();
    {
        const juce::ScopedValueSetter<bool> correctingNow (correcting, true);
        window->setBoundsConstrained (given);
    }
    if (window == nullptr || window->getBounds() == given)
    {
        // It suits the editor: whatever the window manager does next is new.
        lastCorrected = toldOf = {};
        retries = 0;
        return;
    }
    if (given != lastCorrected)
        retries = 0;
    lastCorrected = given;
}
