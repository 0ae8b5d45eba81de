#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "gui/synth/EnvelopeGeometry.h"

namespace calvet
{

/** What the two envelope point editors (the main envelope display and the
    modulation-envelope display) share: the listeners told about point drags, the value
    label shown while a point moves, the hover and active point, the play marker and the
    timer that moves it, and the forwarding of the mouse callbacks to the pointer
    functions each display implements in component coordinates.

    The timer starts at the display's own rate; "Disable All Animations" stops it and
    starts it again at 100 ms. Message thread only. */
class EnvelopeDisplayBase : public juce::Component,
                            private juce::Timer
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        /** After every drag step of a point, with its new duration and level. */
        virtual void pointDragged (int pointIndex, float stageTime, float level) = 0;
        /** After every drag step of a point, with the mouse position (a panel that
            scrolls follows it). */
        virtual void pointDraggedTo (int /*pointIndex*/, int /*mouseX*/, int /*mouseY*/) {}
        /** When the button is released after a drag of a point (or the display goes away
            in the middle of one): the drag is over. */
        virtual void pointDragEnded (int /*pointIndex*/) {}
    };

    ~EnvelopeDisplayBase() override;

    void addListener (Listener*);
    void removeListener (Listener*);

    /** Stops the play-marker timer (the marker stays where it is), or starts it again at
        100 ms. */
    void setAnimationsDisabled (bool disabled);
    bool isAnimating() const noexcept { return isTimerRunning(); }
    int getAnimationInterval() const noexcept { return getTimerInterval(); }

    juce::Label& getValueLabel() noexcept { return valueLabel; }
    int getHoverSegment() const noexcept { return hoverSegment; }
    int getActivePoint() const noexcept { return activePoint; }
    int getPlayStage() const noexcept { return playMarker.stage; }
    /** The point a drag in progress moves, from its first step to the button's release;
        -1 when no point is being dragged. */
    int getDraggedPoint() const noexcept { return draggedPoint; }

    // Mouse handling in component coordinates; the juce mouse callbacks forward here.
    virtual void pointerMoved (int x, int y) = 0;
    virtual void pointerExited() = 0;
    /** Returns the point whose menu should open, else -1. */
    virtual int pointerPressed (int x, int y, bool leftButton, bool rightButton, int clickCount) = 0;
    virtual void pointerDragged (int x, int y) = 0;
    /** Hides the value label and ends a drag of a point. */
    virtual void pointerReleased();

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    static constexpr float dotSize = 15.0f;
    static constexpr float dotHalf = 7.5f;
    static constexpr int restartIntervalMs = 100;

protected:
    /** The timer starts at timerIntervalMs; the value label (white text of the given
        height, not clickable) is a hidden child. */
    EnvelopeDisplayBase (int timerIntervalMs, float valueLabelFontHeight);

    /** One tick of the play-marker timer. */
    virtual void animationTick() = 0;

    /** Called by a drag step before it moves point pointIndex: from here to the release,
        the point counts as dragged. */
    void beginPointDrag (int pointIndex) noexcept { draggedPoint = pointIndex; }
    void notifyPointDragged (int pointIndex, float stageTime, float level);
    void notifyPointDraggedTo (int pointIndex, int mouseX, int mouseY);

    juce::Label valueLabel;
    PlayMarker playMarker;
    int hoverSegment = -1, activePoint = -1;

private:
    void timerCallback() override { animationTick(); }

    void endPointDrag();

    juce::Array<Listener*> listeners;
    int draggedPoint = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvelopeDisplayBase)
};

} // namespace calvet
