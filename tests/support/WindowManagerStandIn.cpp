/*
 * Plays the window manager's part for one JUCE window over an X connection separate from JUCE's
 * own. The setters change the window on the server and then sync, so the change is made before
 * they return. What the window asks for arrives as events on this connection, and serveRequests()
 * empties that queue: it answers map and configure requests and stores state requests for
 * takeStateRequests(). Map and configure requests come here only once takeOverRequests() has
 * succeeded. Check that getProblem() is empty before using the rest, which needs an open display.
 */
#include "support/WindowManagerStandIn.h"
// After JUCE's headers: Xlib's macros (None, Bool, Status...) would clash with them.
#include "support/XlibFunctions.h"
#include <X11/Xatom.h>

namespace vardextest
{
struct WindowManagerStandIn::Connection : XConnection
{
    Connection()
    {
        if (problem.isNotEmpty())
            return;
        // A window manager hears the requests a client sends the root window.
        const auto& x = XlibFunctions::get();
        // SubstructureNotifyMask alone is enough to hear _NET_WM_STATE messages, which clients
        // send to the root with both substructure masks. Redirection waits for takeOverRequests().
        x.selectInput (display, root(), SubstructureNotifyMask);
        x.sync (display, False);
    }

    // False means the atom is created when no client has named it yet, so a state name can be used
    // before anyone else has.
    Atom atom (const char* name) const { return XlibFunctions::get().internAtom (display, name, False); }

    // Empty for 0, which a state request carries in its second slot when it names one state only;
    // "?" when Xlib gives no name. The name belongs to Xlib's allocator, so it is copied before it
    // is freed.
    juce::String nameOf (long atomValue) const
    {
        if (atomValue == 0)
            return {};
        const auto& x = XlibFunctions::get();
        auto* name = x.getAtomName (display, (Atom) atomValue);
        const juce::String result (name != nullptr ? name : "?");
        if (name != nullptr)
            x.free (name);
        return result;
    }
};

WindowManagerStandIn::WindowManagerStandIn (juce::Component& w)
    : window (w), connection (std::make_unique<Connection>())
{
}

WindowManagerStandIn::~WindowManagerStandIn()
{
    // The connection is still open here, because members are destroyed after this body. Without
    // the release the server could go on seeing the button as pressed.
    if (buttonHeld)
        holdButton (false);
}

juce::String WindowManagerStandIn::getProblem() const
{
    return connection->getProblemWith (window);
}

unsigned long WindowManagerStandIn::getWindowId() const
{
    auto* peer = window.getPeer();
    return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}

void WindowManagerStandIn::setServerBounds (juce::Rectangle<int> bounds)
{
    const auto& x = XlibFunctions::get();
    x.moveResizeWindow (connection->display, (Window) getWindowId(), bounds.getX(), bounds.getY(),
                        (unsigned int) bounds.getWidth(), (unsigned int) bounds.getHeight());
    x.sync (connection->display, False);
}

std::optional<juce::Rectangle<int>> WindowManagerStandIn::getServerBounds() const
{
    const auto& x = XlibFunctions::get();
    const auto id = (Window) getWindowId();
    XWindowAttributes attributes {};
    // Id 0 is tested first, so no request goes out for a window without a peer. A mapped window
    // with an unmapped ancestor is not IsViewable either and counts as not shown.
    if (id == 0 || x.getWindowAttributes (connection->display, id, &attributes) == 0
        || attributes.map_state != IsViewable)
        return {};
    int rootX = 0, rootY = 0;
    Window child = 0;
    // The x and y in the attributes are relative to the parent window, so the window's own corner
    // (0, 0) is translated to root coordinates instead.
    x.translateCoordinates (connection->display, id, connection->root(), 0, 0, &rootX, &rootY, &child);
    return juce::Rectangle<int> (rootX, rootY, attributes.width, attributes.height);
}

juce::Rectangle<int> WindowManagerStandIn::getScreenArea() const
{
    const auto& x = XlibFunctions::get();
    const int screen = x.defaultScreen (connection->display);
    return { x.displayWidth (connection->display, screen), x.displayHeight (connection->display, screen) };
}

void WindowManagerStandIn::setStates (const juce::StringArray& states)
{
    const auto& x = XlibFunctions::get();
    const auto property = connection->atom ("_NET_WM_STATE");
    if (states.isEmpty())
    {
        x.deleteProperty (connection->display, (Window) getWindowId(), property);
    }
    else
    {
        // Xlib reads format 32 data as an array of long, even where a long has 64 bits, so the
        // atoms must not be packed into 32-bit integers.
        std::vector<long> atoms;
        for (const auto& name : states)
            atoms.push_back ((long) connection->atom (name.toRawUTF8()));
        x.changeProperty (connection->display, (Window) getWindowId(), property, XA_ATOM, 32, PropModeReplace,
                          reinterpret_cast<const unsigned char*> (atoms.data()), (int) atoms.size());
    }
    x.sync (connection->display, False);
}

juce::StringArray WindowManagerStandIn::takeStateRequests()
{
    serveRequests();
    auto requests = stateRequests;
    stateRequests.clear();
    return requests;
}

bool WindowManagerStandIn::takeOverRequests()
{
    // Only one client may take over the root window's requests; the server answers another
    // with an error, which leaves this connection a listener as before.
    const auto& x = XlibFunctions::get();
    x.selectInput (connection->display, connection->root(), SubstructureRedirectMask | SubstructureNotifyMask);
    x.sync (connection->display, False);
    // XSelectInput does not report a refusal to its caller, so the mask this connection really
    // holds is read back. Getting as far as returning false needs an X error handler that returns,
    // such as the one tolerateXErrors() installs.
    XWindowAttributes attributes {};
    return x.getWindowAttributes (connection->display, connection->root(), &attributes) != 0
           && (attributes.your_event_mask & SubstructureRedirectMask) != 0;
}

void WindowManagerStandIn::serveRequests()
{
    const auto& x = XlibFunctions::get();
    // Sends what is buffered and waits for the server, so events it has already produced are in
    // the queue before the loop counts them.
    x.sync (connection->display, False);
    const auto stateAtom = connection->atom ("_NET_WM_STATE");
    const auto id = (Window) getWindowId();
    while (x.pending (connection->display) > 0)
    {
        XEvent event {};
        x.nextEvent (connection->display, &event);
        if (event.type == ConfigureRequest)
        {
            const auto& request = event.xconfigurerequest;
            // The policy covers the stood-in window alone; requests for other windows are carried
            // out under each policy and not counted.
            if (policy != Policy::carryOut && request.window == id)
            {
                ++notCarriedOut;
                if (policy == Policy::refuse)
                    tellBoundsKept();
                continue;
            }
            XWindowChanges changes {};
            changes.x = request.x;
            changes.y = request.y;
            changes.width = request.width;
            changes.height = request.height;
            changes.border_width = request.border_width;
            // The mask says which fields the client set: a pure resize carries CWWidth | CWHeight
            // (4 | 8 = 12), so x and y are left alone. The stacking bits are dropped because
            // changes has no sibling or stack mode filled in. This connection holds the
            // redirection, so its own request is not sent back to it.
            x.configureWindow (connection->display, request.window,
                               (unsigned int) (request.value_mask & (CWX | CWY | CWWidth | CWHeight | CWBorderWidth)),
                               &changes);
        }
        else if (event.type == MapRequest)
        {
            // A redirected map request leaves the window unmapped until this call, whatever the
            // policy.
            x.mapWindow (connection->display, event.xmaprequest.window);
        }
        else if (event.type == ClientMessage && event.xclient.message_type == stateAtom && event.xclient.window == id)
        {
            static const char* const actions[] = { "remove", "add", "toggle" };
            // The message holds the action in l[0] (0 remove, 1 add, 2 toggle) and up to two atoms
            // in l[1] and l[2]. An action of 1 with one atom and a 0 becomes "add
            // _NET_WM_STATE_FULLSCREEN", for example.
            const auto action = event.xclient.data.l[0];
            juce::String request (action >= 0 && action <= 2 ? actions[action] : "?");
            for (int i : { 1, 2 })
                if (const auto name = connection->nameOf (event.xclient.data.l[i]); name.isNotEmpty())
                    request << " " << name;
            stateRequests.add (request);
        }
    }
    x.sync (connection->display, False);
}

void WindowManagerStandIn::tellBoundsKept()
{
    // The event carries root coordinates, which is what getServerBounds() gives. A window that is
    // not shown is told nothing.
    const auto kept = getServerBounds();
    if (! kept)
        return;
    XEvent event {};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.send_event = True;
    event.xconfigure.event = event.xconfigure.window = (Window) getWindowId();
    event.xconfigure.x = kept->getX();
    event.xconfigure.y = kept->getY();
    event.xconfigure.width = kept->getWidth();
    event.xconfigure.height = kept->getHeight();
    const auto& x = XlibFunctions::get();
    // Not flushed here: the sync that ends serveRequests() sends it.
    x.sendEvent (connection->display, event.xconfigure.window, False, StructureNotifyMask, &event);
}

bool WindowManagerStandIn::holdButton (bool down)
{
    const auto& x = XlibFunctions::get();
    if (x.xtestProblem.isNotEmpty())
        return false;
    if (down)
    {
        // Over the root window, never over the window: the press must not reach its controls.
        const auto shown = getServerBounds().value_or (juce::Rectangle<int>());
        // On a 1920x1080 screen the spot is (1, 1), or (1918, 1078) when the window covers that. A
        // window covering both leaves no place to press, so the call fails without touching the
        // pointer. While the window is not shown, the empty rectangle contains neither.
        const auto screen = getScreenArea();
        auto spot = juce::Point<int> (1, 1);
        if (shown.contains (spot))
            spot = screen.getBottomRight() - juce::Point<int> (2, 2);
        if (shown.contains (spot))
            return false;
        x.warpPointer (connection->display, None, connection->root(), 0, 0, 0, 0, spot.x, spot.y);
    }
    // A release comes straight here and leaves the pointer where it is.
    x.testFakeButtonEvent (connection->display, 1, down ? True : False, 0);
    x.sync (connection->display, False);
    buttonHeld = down;
    return true;
}
} // namespace vardextest
