#pragma once

// The virtual displays of the on-display cases run no window manager. A case that needs one
// stands in for it through this connection of its own to the server: it resizes a window from
// outside the window's process, as a window manager does on a user's drag, sets the window's
// _NET_WM_STATE as a window manager does when it maximises a window, hears the _NET_WM_STATE
// requests the window sends the window manager, and, once it has taken the window's requests
// over, carries them out, drops them without a word (as a window manager does while it drags
// a window) or refuses them (as one does that keeps a window at a size).
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <optional>

namespace vardextest
{
class WindowManagerStandIn
{
public:
    /** window: a component on the desktop (it has a peer). */
    explicit WindowManagerStandIn (juce::Component& window);
    ~WindowManagerStandIn();

    /** Empty when the server can be reached; otherwise why not. */
    juce::String getProblem() const;

    /** Moves and resizes the window on the server, in the server's pixels, and returns once
        the server has done it (the window hears of it on its own connection, in its own time). */
    void setServerBounds (juce::Rectangle<int> bounds);

    /** The window's place and size on the server, read from the server; empty while the
        server does not show the window. */
    std::optional<juce::Rectangle<int>> getServerBounds() const;

    /** The screen's size in the server's pixels. */
    juce::Rectangle<int> getScreenArea() const;

    /** Replaces the window's _NET_WM_STATE with these atoms ("_NET_WM_STATE_MAXIMIZED_HORZ"),
        or removes it when there are none. */
    void setStates (const juce::StringArray& states);

    /** The _NET_WM_STATE requests the window has sent since the last call, each as "remove
        NAME NAME" (or "add", "toggle"), in the order they came. */
    juce::StringArray takeStateRequests();

    /** From now on the window's requests to map, move or resize its windows come here instead
        of to the server, and serveRequests() answers them as the policy says. Returns false
        when another client manages the screen. */
    bool takeOverRequests();

    enum class Policy
    {
        carryOut, ///< as asked
        drop,     ///< no change and no word, as a window manager in the middle of a drag
        refuse    ///< no change, told with a ConfigureNotify of the bounds kept, as the ICCCM asks
    };
    void setPolicy (Policy newPolicy) { policy = newPolicy; }
    /** How many of the window's requests to move or resize it were dropped or refused. */
    int getRequestsNotCarriedOut() const { return notCarriedOut; }

    /** Handles what has arrived: answers the window's requests (see takeOverRequests) and
        keeps the _NET_WM_STATE requests for takeStateRequests(). Call it while waiting for
        the window. */
    void serveRequests();

    /** Holds down or releases the pointer's first button through XTEST, over a point of the
        screen outside the window (the root window, which only this connection listens to), as
        a user's hand does while a window manager drags. False when XTEST is missing. */
    bool holdButton (bool down);

private:
    struct Connection;

    unsigned long getWindowId() const;
    void tellBoundsKept();

    juce::Component& window;
    std::unique_ptr<Connection> connection;
    juce::StringArray stateRequests;
    Policy policy = Policy::carryOut;
    bool buttonHeld = false;
    int notCarriedOut = 0;
};
} // namespace vardextest
