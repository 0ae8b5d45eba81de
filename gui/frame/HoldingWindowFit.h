#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>

// HoldingWindowFit.cpp reads the window manager's states and the server's bounds through JUCE's
// own X11 classes (XWindowSystem, X11Symbols, XWindowSystemUtilities), which are no public
// interface of JUCE and change between its versions. They were checked for 7.0.5 only: another
// version must be checked against its sources before the check below accepts it.
#if JUCE_MAJOR_VERSION != 7 || JUCE_MINOR_VERSION != 0 || JUCE_BUILDNUMBER != 5
 #error "HoldingWindowFit uses X11 internals of JUCE 7.0.5 (XWindowSystem, X11Symbols): check gui/frame/HoldingWindowFit.cpp against this JUCE version before building with it"
#endif

/** Keeps the desktop window that holds an editor of fixed shape (the Standalone's window around
    the 5:3 editor) at sizes the editor fills, whatever resized it.

    JUCE's window asks its constrainer (which asks the editor's) before its own resizes, and
    Windows and macOS ask it before the user's, but on X11 a window manager resizes the window
    unasked: JUCE tells it no limits and applies none to the size it is given. The window's
    content then fits the editor into the new size, and resizes the window to it only when the
    editor's size changed: a window grown while the editor was at its largest, or shrunk while
    it was at its smallest, kept the window manager's size, beside empty space or cutting the
    editor off. So after every resize of the window, the window's own constrainer has the last
    word. When the window manager answers the correction with its own size again (as one does
    that keeps the window at a size, or one busy with a request of its own), the window asks
    again a few times, with growing pauses and the pointer's buttons released, and then leaves
    it: a window manager that insists is not fought. Once the buttons are released, the
    window also checks the server's own idea of its bounds: a window manager may drop a
    request without a word (openbox does while it drags), and the window would go on
    believing in the size it asked for.

    A maximised or full-screen state stretches the window to the screen, which no 5:3 size
    within the editor's limits fills, and a window manager keeps such a window at the screen's
    size whatever size the window asks for. JUCE's window has no such state of its own (its
    title bar has no maximise button), so when the window finds itself in one it asks the
    window manager to take the state back. It does not go back to the size it had before:
    as after any resize, it then asks for the size its constrainer makes of the stretched
    bounds, which on a screen larger than the editor's largest size is that largest size,
    and otherwise the 5:3 size derived from the screen's width or height (so not always one
    that fits inside the screen). That request follows the one to take the state back, so it
    is the size the window keeps.

    Watches the top-level window of the editor when that is a juce::ResizableWindow (the
    Standalone's); a host's window is left alone. The states are read only where there is an
    X display. */
class HoldingWindowFit : private juce::ComponentListener,
                         private juce::Timer
{
public:
    explicit HoldingWindowFit (juce::Component& editor);
    ~HoldingWindowFit() override;

    static constexpr int checkMilliseconds = 100;
    static constexpr int maximumRetries = 3; ///< after 0.1, 0.4 and 1.6 seconds

private:
    void componentParentHierarchyChanged (juce::Component&) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component&) override;
    void timerCallback() override;

    void watch (juce::ResizableWindow* newWindow);
    void correct();
    static void handBackStretchingStates (juce::Component& desktopWindow);
    /** Where the server shows the window, in the window's own coordinates of the screen;
        empty where there is no X display. */
    static std::optional<juce::Rectangle<int>> getServerBounds (juce::Component& desktopWindow);

    juce::Component& editor;
    juce::Component::SafePointer<juce::ResizableWindow> window;
    juce::Rectangle<int> lastCorrected; ///< the last of the window manager's bounds the window replaced
    juce::Rectangle<int> toldOf;        ///< the server's bounds the window last caught up with
    int retries = 0;                    ///< how often it asked again to replace lastCorrected
    bool correcting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoldingWindowFit)
};
