#include "support/PointerDriver.h"
#include "support/VirtualDisplay.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <vector>
// After JUCE's headers: Xlib's macros (None, Bool, Status...) would clash with them.
#include "support/XlibFunctions.h"

namespace vardextest
{
namespace
{
// Long enough for a server and a message thread that share eight cores with two dozen other
// test programs; a step that takes longer is a fault, not a slow machine.
constexpr int stepTimeoutMs = 30000;

/** JUCE's mouse buttons and the server's numbers for them. */
constexpr struct
{
    int flag, number;
} buttonsByNumber[] = { { juce::ModifierKeys::leftButtonModifier, 1 },
                        { juce::ModifierKeys::middleButtonModifier, 2 },
                        { juce::ModifierKeys::rightButtonModifier, 3 } };

juce::String describe (juce::Point<int> p)
{
    return "(" + juce::String (p.x) + ", " + juce::String (p.y) + ")";
}
} // namespace

/** A connection of this test's own to the server JUCE's windows live on. XTEST's events are
    the server's: the window receives them on JUCE's connection, in order with the server's
    other events for it. */
struct PointerDriver::Connection : XConnection
{
    Connection()
    {
        const auto& x = XlibFunctions::get();
        if (problem.isEmpty())
            problem = x.xtestProblem;
        if (problem.isNotEmpty())
            return;
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        if (! x.testQueryExtension (display, &eventBase, &errorBase, &major, &minor))
            problem = "the X server has no XTEST extension";
    }

    /** Returns once the server has carried out every request sent so far, and so has queued
        the events they caused for the windows' own connections. */
    void sync() const { XlibFunctions::get().sync (display, False); }

    struct PointerState
    {
        juce::Point<int> position;
        unsigned int buttonMask = 0;
    };

    PointerState queryPointer() const
    {
        Window rootReturn = 0, child = 0;
        int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
        unsigned int mask = 0;
        XlibFunctions::get().queryPointer (display, root(), &rootReturn, &child, &rootX, &rootY, &windowX, &windowY, &mask);
        return { { rootX, rootY }, mask };
    }

    static bool isButtonDown (const PointerState& state, int button)
    {
        return (state.buttonMask & ((unsigned int) Button1Mask << (unsigned int) (button - 1))) != 0;
    }
};

/** Records where the window's components saw the pointer, and its presses and releases. */
struct PointerDriver::Probe : public juce::MouseListener
{
    explicit Probe (juce::Component& w) : window (w) { window.addMouseListener (this, true); }
    ~Probe() override { window.removeMouseListener (this); }

    void mouseMove (const juce::MouseEvent& e) override { seen (e); }
    void mouseEnter (const juce::MouseEvent& e) override { seen (e); }
    void mouseExit (const juce::MouseEvent& e) override { seen (e); }
    void mouseDrag (const juce::MouseEvent& e) override { seen (e); }
    void mouseDown (const juce::MouseEvent& e) override { seen (e); ++presses; }
    void mouseUp (const juce::MouseEvent& e) override { seen (e); ++releases; }
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails&) override { seen (e); ++wheelSteps; }

    void seen (const juce::MouseEvent& e) { positions.push_back (window.getLocalPoint (e.eventComponent, e.position)); }

    bool hasSeen (juce::Point<float> p) const
    {
        for (auto seenAt : positions)
            if (seenAt.getDistanceFrom (p) < 0.5f)
                return true;
        return false;
    }

    juce::Component& window;
    std::vector<juce::Point<float>> positions;
    int presses = 0, releases = 0, wheelSteps = 0;
};

PointerDriver::PointerDriver (juce::Component& w)
    : window (w), connection (std::make_unique<Connection>()), probe (std::make_unique<Probe> (w))
{
}

PointerDriver::~PointerDriver() = default;

juce::String PointerDriver::getProblem() const
{
    return connection->getProblemWith (window);
}

juce::Point<int> PointerDriver::getServerPosition() const
{
    return connection->queryPointer().position;
}

juce::Point<int> PointerDriver::toServerPixels (juce::Point<float> inWindow) const
{
    auto* peer = window.getPeer();
    const auto scale = peer->getPlatformScaleFactor();
    const auto& x = XlibFunctions::get();
    int originX = 0, originY = 0;
    Window child = 0;
    x.translateCoordinates (connection->display, (Window) (juce::pointer_sized_uint) peer->getNativeHandle(),
                            connection->root(), 0, 0, &originX, &originY, &child);
    return juce::Point<int> (originX, originY) + (inWindow * (float) scale).roundToInt();
}

juce::Rectangle<int> PointerDriver::getServerArea() const
{
    return { toServerPixels ({}), toServerPixels (window.getLocalBounds().getBottomRight().toFloat()) };
}

juce::Point<float> PointerDriver::toWindow (juce::Point<int> serverPixels) const
{
    const auto origin = toServerPixels ({});
    return (serverPixels - origin).toFloat() / (float) window.getPeer()->getPlatformScaleFactor();
}

bool PointerDriver::start()
{
    if (const auto problem = getProblem(); problem.isNotEmpty())
    {
        ADD_FAILURE() << problem.toStdString();
        return false;
    }
    const auto& x = XlibFunctions::get();
    const auto handle = (Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
    const bool viewable = dispatchUntil ([&]
    {
        XWindowAttributes attributes {};
        return x.getWindowAttributes (connection->display, handle, &attributes) != 0
               && attributes.map_state == IsViewable;
    }, stepTimeoutMs);
    if (! viewable)
    {
        ADD_FAILURE() << "the server did not show the window";
        return false;
    }

    // Whether or not the window appeared under the pointer, after this the window has seen
    // the pointer arrive at a known point and has handled every event before it.
    auto corner = juce::Point<float> (1.0f, 1.0f);
    if (getServerPosition() == toServerPixels (corner))
        corner = { 2.0f, 2.0f };
    if (! moveTo (corner))
        return false;
    if (const auto off = findPointOffTheWindow())
        return moveTo (toWindow (*off));
    return true;
}

std::optional<juce::Point<int>> PointerDriver::findPointOffTheWindow() const
{
    const auto& x = XlibFunctions::get();
    const auto screen = x.defaultScreen (connection->display);
    const int width = x.displayWidth (connection->display, screen), height = x.displayHeight (connection->display, screen);
    const auto windowArea = getServerArea();
    for (auto corner : { juce::Point<int> (width - 1, height - 1), juce::Point<int> (width - 1, 0),
                         juce::Point<int> (0, height - 1), juce::Point<int> (0, 0) })
        if (! windowArea.contains (corner))
            return corner;
    return {};
}

bool PointerDriver::moveOffTheWindow()
{
    if (const auto off = findPointOffTheWindow())
        return moveTo (toWindow (*off));
    ADD_FAILURE() << "the window covers the screen";
    return false;
}

bool PointerDriver::moveTo (juce::Point<float> p, juce::ModifierKeys buttons)
{
    if (const auto problem = getProblem(); problem.isNotEmpty())
    {
        ADD_FAILURE() << problem.toStdString();
        return false;
    }
    const auto target = toServerPixels (p);
    const auto step = "the pointer to " + describe (target) + " of the screen";
    if (! moveServerPointer (target, step))
        return false;
    for (auto button : buttonsByNumber)
        if (! setButton (button.number, (buttons.getRawFlags() & button.flag) != 0, step))
            return false;
    // What the handlers posted (a fake move, an asynchronous update) has run too.
    return dispatchPostedMessages();
}

bool PointerDriver::sendMotion (juce::Point<float> p)
{
    if (const auto problem = getProblem(); problem.isNotEmpty())
    {
        ADD_FAILURE() << problem.toStdString();
        return false;
    }
    const auto target = toServerPixels (p);
    const auto& x = XlibFunctions::get();
    probe->positions.clear();
    x.testFakeMotionEvent (connection->display, x.defaultScreen (connection->display), target.x, target.y, CurrentTime);
    connection->sync();
    return true;
}

bool PointerDriver::hasSeen (juce::Point<float> p) const
{
    return probe->hasSeen (p);
}

bool PointerDriver::moveServerPointer (juce::Point<int> target, const juce::String& step)
{
    const auto before = connection->queryPointer();
    if (before.position == target)
        return true;

    // The window hears of the move when the pointer is or ends over it, or while a button
    // held over it grabs the pointer.
    const auto area = getServerArea();
    const bool windowHears = area.contains (before.position) || area.contains (target) || before.buttonMask != 0;

    probe->positions.clear();
    const auto& x = XlibFunctions::get();
    x.testFakeMotionEvent (connection->display, x.defaultScreen (connection->display), target.x, target.y, CurrentTime);
    connection->sync();
    if (! windowHears)
        return true;

    const auto expected = toWindow (target);
    if (dispatchUntil ([&] { return probe->hasSeen (expected); }, stepTimeoutMs))
        return true;
    ADD_FAILURE() << "the window never saw " << step;
    return false;
}

bool PointerDriver::setButton (int button, bool down, const juce::String& step)
{
    if (Connection::isButtonDown (connection->queryPointer(), button) == down)
        return true;

    const int pressesBefore = probe->presses, releasesBefore = probe->releases;
    XlibFunctions::get().testFakeButtonEvent (connection->display, (unsigned int) button, down ? True : False, CurrentTime);
    connection->sync();
    if (dispatchUntil ([&] { return down ? probe->presses > pressesBefore : probe->releases > releasesBefore; },
                       stepTimeoutMs))
        return true;
    ADD_FAILURE() << "the window never saw button " << button << (down ? " go down" : " come up") << " at " << step;
    return false;
}

bool PointerDriver::turnWheel (int notches)
{
    if (const auto problem = getProblem(); problem.isNotEmpty())
    {
        ADD_FAILURE() << problem.toStdString();
        return false;
    }
    // The server's buttons 4 and 5 are the wheel's notches away from and towards the user.
    const unsigned int button = notches > 0 ? 4u : 5u;
    const auto& x = XlibFunctions::get();
    for (int step = 0; step < std::abs (notches); ++step)
    {
        const int stepsBefore = probe->wheelSteps;
        x.testFakeButtonEvent (connection->display, button, True, CurrentTime);
        x.testFakeButtonEvent (connection->display, button, False, CurrentTime);
        connection->sync();
        if (! dispatchUntil ([&] { return probe->wheelSteps > stepsBefore; }, stepTimeoutMs))
        {
            ADD_FAILURE() << "the window never saw the wheel turn (button " << button << ")";
            return false;
        }
    }
    return dispatchPostedMessages();
}

bool PointerDriver::tapKey (const char* keysymName)
{
    if (const auto problem = getProblem(); problem.isNotEmpty())
    {
        ADD_FAILURE() << problem.toStdString();
        return false;
    }
    const auto& x = XlibFunctions::get();
    const auto keycode = x.keysymToKeycode (connection->display, x.stringToKeysym (keysymName));
    if (keycode == 0)
    {
        ADD_FAILURE() << "the server has no key for " << keysymName;
        return false;
    }
    x.testFakeKeyEvent (connection->display, keycode, True, CurrentTime);
    x.testFakeKeyEvent (connection->display, keycode, False, CurrentTime);
    connection->sync();
    return true;
}

std::optional<juce::Colour> PointerDriver::getScreenColour (juce::Point<float> p) const
{
    if (getProblem().isNotEmpty())
        return {};
    const auto at = toServerPixels (p);
    auto* image = XlibFunctions::get().getImage (connection->display, connection->root(), at.x, at.y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    // A 24-bit TrueColor screen (as the virtual display is): red, green and blue in that order
    // from the high byte.
    const auto pixel = image->f.get_pixel (image, 0, 0);
    image->f.destroy_image (image);
    return juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff), (juce::uint8) (pixel & 0xff));
}
} // namespace vardextest
