#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "gui/synth/EnvelopeGeometry.h"

namespace calvet
{

/** The point editor of one envelope (the amplitude envelope on the main screen): the
    envelope as a chain of curved segments over a time grid, its points and loop points, and
    a marker on the segment the sounding envelope is in. Points are dragged, inserted by a
    double click and deleted from a right-click menu; dragging inside a segment bends it.

    It edits the engine's own point model in place; the voices read the same model. Times
    are seconds (the geometry's tempoSync is off). Message thread only. */
class MultiStageEnvelopeDisplay : public juce::Component,
                                  private juce::Timer
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        /** After every drag step of a point, with its new duration and level. */
        virtual void pointDragged (int pointIndex, float stageTime, float level) = 0;
    };

    enum MenuItem { deletePointItem = 1, setLoopStartItem = 2, setLoopEndItem = 3 };

    explicit MultiStageEnvelopeDisplay (EnvelopeStages& envelope);
    ~MultiStageEnvelopeDisplay() override;

    void addListener (Listener*);
    void removeListener (Listener*);

    /** Redraws the cached grid and repaints. */
    void refresh();
    /** x snapped to 1/16 time unit while snapToGrid is on. */
    float snapX (float x) const noexcept;

    void setVisibleSpan (float span);
    void setScrollOffset (float offset);
    void setTempo (double bpm, int numerator, int denominator);
    void setSimpleMode (bool shouldBeSimple);
    bool isSimpleMode() const noexcept { return simpleMode; }
    void setSnapToGrid (bool shouldSnap) noexcept { snapToGrid = shouldSnap; }
    bool isSnappingToGrid() const noexcept { return snapToGrid; }

    EnvelopeGeometry& getGeometry() noexcept { return geometry; }
    EnvelopeStages& getEnvelope() noexcept { return envelope; }
    juce::Label& getValueLabel() noexcept { return valueLabel; }

    // Mouse handling, in component coordinates; the juce mouse callbacks forward here.
    void pointerMoved (int x, int y);
    void pointerExited();
    /** Returns the point whose menu should open (right button on a point), else -1. */
    int pointerPressed (int x, int y, bool leftButton, bool rightButton, int clickCount);
    void pointerDragged (int x, int y);
    void pointerReleased();

    /** The point menu of point index: "Delete Point", "Set as Loop start", "Set as Loop end". */
    juce::PopupMenu buildPointMenu (int index) const;
    /** Carries out a chosen point-menu item; 0 (dismissed) does nothing. */
    void applyPointMenuChoice (int index, int itemId);

    int getHoverSegment() const noexcept { return hoverSegment; }
    int getActivePoint() const noexcept { return activePoint; }
    int getPlayStage() const noexcept { return playMarker.stage; }
    float getPlayDistance() const noexcept { return playMarker.distance; }

    /** One play-marker update (what the 66 ms timer does). */
    void updatePlayMarker();
    /** Stops the play-marker timer (the marker stays where it is), or starts it again. */
    void setAnimationsDisabled (bool disabled);
    bool isAnimating() const noexcept { return isTimerRunning(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    static constexpr float dotSize = 15.0f;
    static constexpr float dotHalf = 7.5f;

private:
    void timerCallback() override { updatePlayMarker(); }
    void drawGrid (juce::Graphics&);
    void notifyEnvelope() { envelope.sendChangeMessage(); }

    EnvelopeStages& envelope;
    juce::Array<Listener*> listeners;
    juce::StringArray curveTypeNames { "Exponential", "Stairs", "Sine", "Sine Ramp" };
    bool simpleMode = false, snapToGrid = false;
    float visibleSpan = 4.0f, scrollOffset = 0.0f, snapDivisions = 16.0f;
    int hoverSegment = -1, activePoint = -1;
    float pressPointX = 0.0f, pressPointY = 0.0f, handleY = 0.0f, lastMouseY = 0.0f;
    float drawingWidth = 0.0f, drawingHeight = 0.0f, leftMargin = 0.0f, topMargin = 2.0f;
    float bpm = 120.0f;
    int denominator = 4, numerator = 4;
    PlayMarker playMarker;
    juce::Image gridImage;
    EnvelopeGeometry geometry;
    juce::Label valueLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiStageEnvelopeDisplay)
};

} // namespace calvet
