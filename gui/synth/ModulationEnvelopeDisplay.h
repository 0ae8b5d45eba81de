#pragma once

#include "gui/synth/EnvelopeDisplayBase.h"

namespace calvet
{

/** The point editor of a modulation envelope ("Mod Env 1" .. "Mod Env 3"). It works like the
    main envelope display, but its time axis counts bars and beats of the host tempo, it
    shows level scales and loop/sustain markers for the envelope's mode and polarity, its
    point menu depends on the mode, and while a point is dragged it reports the mouse so its
    panel can scroll. Point x coordinates are the centres of the dots.

    It edits the engine's own point model in place. Message thread only. */
class ModulationEnvelopeDisplay : public EnvelopeDisplayBase
{
public:
    enum MenuItem { deletePointItem = 1, setLoopStartItem = 2, setLoopEndItem = 3, setSustainPointItem = 2 };

    ModulationEnvelopeDisplay();
    ~ModulationEnvelopeDisplay() override;

    void setEnvelope (EnvelopeStages* envelopeToEdit) noexcept { geometry.envelope = envelopeToEdit; }
    EnvelopeStages* getEnvelope() const noexcept { return geometry.envelope; }
    EnvelopeGeometry& getGeometry() noexcept { return geometry; }

    // Settings of the owning panel (and of the bottom tabs for the span).
    int modeCopy = 0;
    int polarity = 0;
    int gridDivisions = 4;
    bool gridSync = false;
    bool simpleMode = false;

    void setVisibleSpan (float bars);
    float getVisibleSpan() const noexcept { return visibleSpan; }
    void setScrollOffset (float offset);
    float getScrollOffset() const noexcept { return scrollOffset; }
    void setTempo (double bpm, int numerator, int denominator);

    void pointerMoved (int x, int y) override;
    void pointerExited() override;
    int pointerPressed (int x, int y, bool leftButton, bool rightButton, int clickCount) override;
    void pointerDragged (int x, int y) override;

    /** The point menu for the current mode; empty when the point has none. */
    juce::PopupMenu buildPointMenu (int index) const;
    void applyPointMenuChoice (int index, int itemId);

    /** One play-marker update (what the 100 ms timer does while the display is shown). */
    void updatePlayMarker();

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    static constexpr float leftMargin = 15.0f;
    static constexpr float topMargin = 4.0f;

private:
    void animationTick() override;
    void notifyEnvelope();
    void drawGrid (juce::Graphics&);
    void drawScale (juce::Graphics&);
    void drawPoints (juce::Graphics&, juce::Colour accent);

    float visibleSpan = 2.0f, scrollOffset = 0.0f;
    float handleY = 0.0f, lastMouseX = 0.0f, lastMouseY = 0.0f;
    PointGrab grab;
    float drawingWidth = 0.0f, drawingHeight = 0.0f;
    float bpm = 120.0f;
    int denominator = 4, numerator = 4;
    EnvelopeGeometry geometry { nullptr };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationEnvelopeDisplay)
};

} // namespace calvet
