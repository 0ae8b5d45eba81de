#pragma once

// Xlib's macros (None, Bool, Status...) clash with JUCE's names: include this after JUCE's
// headers, and only from sources compiled on their own, outside the unity batches.
#include <juce_gui_basics/juce_gui_basics.h>
#include <X11/Xlib.h>

namespace vardextest
{
/** Xlib and XTEST as loaded at run time: the test program links neither (JUCE loads Xlib
    itself, and only the cases that drive the virtual display need XTEST). */
struct XlibFunctions
{
    decltype (&XOpenDisplay) openDisplay = nullptr;
    decltype (&XCloseDisplay) closeDisplay = nullptr;
    decltype (&XSync) sync = nullptr;
    decltype (&XDefaultRootWindow) defaultRootWindow = nullptr;
    decltype (&XDefaultScreen) defaultScreen = nullptr;
    decltype (&XDisplayWidth) displayWidth = nullptr;
    decltype (&XDisplayHeight) displayHeight = nullptr;
    decltype (&XMoveResizeWindow) moveResizeWindow = nullptr;
    decltype (&XGetWindowAttributes) getWindowAttributes = nullptr;
    decltype (&XTranslateCoordinates) translateCoordinates = nullptr;
    decltype (&XQueryPointer) queryPointer = nullptr;
    decltype (&XGetImage) getImage = nullptr;
    decltype (&XStringToKeysym) stringToKeysym = nullptr;
    decltype (&XKeysymToKeycode) keysymToKeycode = nullptr;
    decltype (&XInternAtom) internAtom = nullptr;
    decltype (&XGetAtomName) getAtomName = nullptr;
    decltype (&XFree) free = nullptr;
    decltype (&XChangeProperty) changeProperty = nullptr;
    decltype (&XDeleteProperty) deleteProperty = nullptr;
    decltype (&XSelectInput) selectInput = nullptr;
    decltype (&XPending) pending = nullptr;
    decltype (&XNextEvent) nextEvent = nullptr;
    decltype (&XConfigureWindow) configureWindow = nullptr;
    decltype (&XMapWindow) mapWindow = nullptr;
    decltype (&XWarpPointer) warpPointer = nullptr;
    decltype (&XSendEvent) sendEvent = nullptr;

    Bool (*testQueryExtension) (Display*, int*, int*, int*, int*) = nullptr;
    int (*testFakeMotionEvent) (Display*, int screen, int x, int y, unsigned long delayMs) = nullptr;
    int (*testFakeButtonEvent) (Display*, unsigned int button, Bool isPress, unsigned long delayMs) = nullptr;
    int (*testFakeKeyEvent) (Display*, unsigned int keycode, Bool isPress, unsigned long delayMs) = nullptr;

    /** Empty when every Xlib function above was found; otherwise what is missing. */
    juce::String xlibProblem;
    /** Empty when XTEST's functions were found; otherwise what is missing. */
    juce::String xtestProblem;

    static const XlibFunctions& get();

private:
    XlibFunctions();
};

/** A connection of a test's own to the X server in $DISPLAY. */
struct XConnection
{
    XConnection();
    ~XConnection();
    XConnection (const XConnection&) = delete;
    XConnection& operator= (const XConnection&) = delete;

    Window root() const;
    /** Empty when the connection is open and the window is on the desktop; otherwise why not. */
    juce::String getProblemWith (const juce::Component& window) const;

    Display* display = nullptr;
    /** Empty when the connection is open; otherwise why it is not. */
    juce::String problem;
};
} // namespace vardextest
