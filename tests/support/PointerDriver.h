#pragma once

// Cases on a virtual display drive the X server's own pointer (and keyboard), so that every
// enter, leave, motion, button and key event a window sees comes from the server in the order
// the case made them. Events synthesised at a window's peer while the server's pointer sits
// elsewhere race with the server's own events for that pointer: the enter and motion events of
// a window that appeared under it arrive between the synthesised ones whenever the machine is
// busy, and take JUCE's mouse back to the server's pointer (with no button held, so a
// synthesised drag ends there). JUCE also asks the server where the pointer is
// (Component::isMouseOver).
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <optional>

namespace vardextest
{
/** Moves and clicks the pointer of the X server in $DISPLAY through its XTEST extension, over
    one window on the desktop, and after each step dispatches messages until the window's
    components have handled what the step made the server send (or a deadline passes, which
    fails the test). Use it on the message thread. */
class PointerDriver
{
public:
    /** window: a component on the desktop (it has a peer). */
    explicit PointerDriver (juce::Component& window);
    ~PointerDriver();

    /** Empty when the server's pointer can be driven; otherwise why not. */
    juce::String getProblem() const;

    /** Waits until the server shows the window, then brings the pointer over the window and
        off it again (or leaves it at the window's corner when the window covers the screen),
        so the window has seen where the pointer is before the case starts. */
    bool start();

    /** Moves the pointer to p (in the window's coordinates) with the buttons held as they are,
        then presses or releases those that differ from the ones in buttons: a press or a
        release happens where the move ended. Returns once the window has handled each event
        and what its handlers posted. */
    bool moveTo (juce::Point<float> p, juce::ModifierKeys buttons = {});

    /** Moves the pointer to p (in the window's coordinates) and returns once the server has
        carried the move out, without waiting for the window to hear of it (hasSeen tells). */
    bool sendMotion (juce::Point<float> p);

    /** Whether the window's components have seen the pointer at p (in the window's
        coordinates) since the last move began. */
    bool hasSeen (juce::Point<float> p) const;

    /** Turns the wheel where the pointer is by notches (above 0 away from the user, which
        scrolls up; below 0 towards the user), one notch a step. Returns once the window has
        handled each step and what its handlers posted. */
    bool turnWheel (int notches);

    /** Moves the pointer to a corner of the screen outside the window, with no button held
        (a test failure when the window covers the screen). */
    bool moveOffTheWindow();

    /** The point of the screen the pointer is at, in the server's pixels. */
    juce::Point<int> getServerPosition() const;

    /** Presses and releases the key of that key name ("Escape") through XTEST, for the window
        that has the server's input focus. Returns once the server has sent both events; what
        the window does with them follows in its own time. */
    bool tapKey (const char* keysymName);

    /** The colour the screen shows at p (in the window's coordinates), whichever window lies on
        top there, read through the driver's own connection (never the window's); empty when the
        server gives no picture. */
    std::optional<juce::Colour> getScreenColour (juce::Point<float> p) const;

private:
    struct Connection;
    struct Probe;

    juce::Point<int> toServerPixels (juce::Point<float> inWindow) const;
    juce::Point<float> toWindow (juce::Point<int> serverPixels) const;
    juce::Rectangle<int> getServerArea() const;
    std::optional<juce::Point<int>> findPointOffTheWindow() const;
    bool moveServerPointer (juce::Point<int> serverPixels, const juce::String& step);
    bool setButton (int button, bool down, const juce::String& step);

    juce::Component& window;
    std::unique_ptr<Connection> connection;
    std::unique_ptr<Probe> probe;
};
} // namespace vardextest
