/*
 * Loads Xlib and XTEST at run time into one table of function pointers and opens connections to
 * the X server through it. The table is filled once, at the first get(), and failures are kept as
 * text. The two libraries have separate problem strings, so a machine without XTEST can still open
 * a connection. XConnection takes over xlibProblem and opens the display only when it is empty.
 */
#include "support/XlibFunctions.h"
#include <dlfcn.h>

namespace vardextest
{
XlibFunctions::XlibFunctions()
{
    const auto load = [] (void* library, auto& function, const char* name, juce::String& problem)
    {
        // The cast takes its type from the member passed in, so each pointer keeps the signature
        // declared for it. When several names are missing, problem holds the last one.
        function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (dlsym (library, name));
        if (function == nullptr)
            problem = juce::String ("missing ") + name;
    };

    // The handle is never closed, because the stored pointers are valid only while the library
    // stays loaded.
    if (auto* xlib = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL); xlib == nullptr)
    {
        xlibProblem = "libX11.so.6 is needed to reach the virtual display";
    }
    else
    {
        const auto loadX = [&] (auto& function, const char* name) { load (xlib, function, name, xlibProblem); };
        loadX (openDisplay, "XOpenDisplay");
        loadX (closeDisplay, "XCloseDisplay");
        loadX (sync, "XSync");
        loadX (defaultRootWindow, "XDefaultRootWindow");
        loadX (defaultScreen, "XDefaultScreen");
        loadX (displayWidth, "XDisplayWidth");
        loadX (displayHeight, "XDisplayHeight");
        loadX (moveResizeWindow, "XMoveResizeWindow");
        loadX (getWindowAttributes, "XGetWindowAttributes");
        loadX (translateCoordinates, "XTranslateCoordinates");
        loadX (queryPointer, "XQueryPointer");
        loadX (getImage, "XGetImage");
        loadX (stringToKeysym, "XStringToKeysym");
        loadX (keysymToKeycode, "XKeysymToKeycode");
        loadX (internAtom, "XInternAtom");
        loadX (getAtomName, "XGetAtomName");
        loadX (free, "XFree");
        loadX (changeProperty, "XChangeProperty");
        loadX (deleteProperty, "XDeleteProperty");
        loadX (selectInput, "XSelectInput");
        loadX (pending, "XPending");
        loadX (nextEvent, "XNextEvent");
        loadX (configureWindow, "XConfigureWindow");
        loadX (mapWindow, "XMapWindow");
        loadX (warpPointer, "XWarpPointer");
        loadX (sendEvent, "XSendEvent");
    }

    if (auto* xtest = dlopen ("libXtst.so.6", RTLD_NOW | RTLD_LOCAL); xtest == nullptr)
    {
        xtestProblem = "libXtst.so.6 is needed to drive the virtual display's pointer and keys";
    }
    else
    {
        const auto loadTest = [&] (auto& function, const char* name) { load (xtest, function, name, xtestProblem); };
        loadTest (testQueryExtension, "XTestQueryExtension");
        loadTest (testFakeMotionEvent, "XTestFakeMotionEvent");
        loadTest (testFakeButtonEvent, "XTestFakeButtonEvent");
        loadTest (testFakeKeyEvent, "XTestFakeKeyEvent");
    }
}

const XlibFunctions& XlibFunctions::get()
{
    // Initialised by the first caller; C++ makes other threads wait until the constructor is done.
    static const XlibFunctions functions;
    return functions;
}

XConnection::XConnection()
{
    const auto& x = XlibFunctions::get();
    problem = x.xlibProblem;
    if (problem.isNotEmpty())
        return;
    // A null name makes Xlib read $DISPLAY, which xvfb-run sets for the program it starts.
    display = x.openDisplay (nullptr);
    if (display == nullptr)
        problem = "cannot connect to the X server in $DISPLAY";
}

XConnection::~XConnection()
{
    // Null when Xlib was not loaded or the server did not answer, and then there is nothing to
    // close.
    if (display != nullptr)
        XlibFunctions::get().closeDisplay (display);
}

Window XConnection::root() const
{
    return XlibFunctions::get().defaultRootWindow (display);
}

juce::String XConnection::getProblemWith (const juce::Component& window) const
{
    // The connection comes first: while it is not open, whether the window has a peer makes no
    // difference.
    if (problem.isNotEmpty())
        return problem;
    if (window.getPeer() == nullptr)
        return "the window is not on the desktop";
    return {};
}
} // namespace vardextest
