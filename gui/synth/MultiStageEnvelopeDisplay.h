#pragma once

#include "gui/synth/EnvelopeDisplayBase.h"

namespace calvet
{

/** The point editor of one envelope (the amplitude envelope on the main screen): the
    envelope as a chain of curved segments over a time grid, its points and loop points, and
    a marker on the segment the sounding envelope is in. Points are dragged, inserted by a
    double click and deleted from a right-click menu; dragging inside a segment bends it.

    It edits the engine's own point model in place; the voices read the same model. Times
    are seconds (the geometry's tempoSync is off). Message thread only. */
class MultiStageEnvelopeDisplay : public EnvelopeDisplayBase
{
public:
    enum MenuItem { deletePointItem = 1, setLoopStartItem = 2, setLoopEndItem = 3 };

    explicit MultiStageEnvelopeDisplay (EnvelopeStages& envelope);
    ~MultiStageEnvelopeDisplay() override;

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

    void pointerMoved (int x, int y) override;
    void pointerExited() override;
    /** Returns the point whose menu should open (right button on a point), else -1. */
    int pointerPressed (int x, int y, bool leftButton, bool rightButton, int clickCount) override;
    void pointerDragged (int x, int y) override;

    /** The point menu of point index: "Delete Point", "Set as Loop start", "Set as Loop end". */
    juce::PopupMenu buildPointMenu (int index) const;
    /** Carries out a chosen point-menu item; 0 (dismissed) does nothing. */
    void applyPointMenuChoice (int index, int itemId);

    float getPlayDistance() const noexcept { return playMarker.distance; }

    /** One play-marker update (what the timer does: every 66 ms, every 100 ms once
        animations were switched back on). */
    void updatePlayMarker();

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void animationTick() override { updatePlayMarker(); }
    void drawGrid (juce::Graphics&);
    void notifyEnvelope() { envelope.sendChangeMessage(); }

    EnvelopeStages& envelope;
    bool simpleMode = false, snapToGrid = false;
    float visibleSpan = 4.0f, scrollOffset = 0.0f, snapDivisions = 16.0f;
    float handleY = 0.0f, lastMouseY = 0.0f;
    PointGrab grab;
    float drawingWidth = 0.0f, drawingHeight = 0.0f, leftMargin = 0.0f, topMargin = 2.0f;
    float bpm = 120.0f;
    int denominator = 4, numerator = 4;
    juce::Image gridImage;
    EnvelopeGeometry geometry;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiStageEnvelopeDisplay)
};

} // namespace calvet
