#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "gui/synth/EnvelopeGeometry.h"

namespace calvet
{

/** The point editor of a modulation envelope ("Mod Env 1" .. "Mod Env 3"). It works like the
    main envelope display, but its time axis counts bars and beats of the host tempo, it
    shows level scales and loop/sustain markers for the envelope's mode and polarity, its
    point menu depends on the mode, and while a point is dragged it reports the mouse so its
    panel can scroll. Point x coordinates are the centres of the dots.

    It edits the engine's own point model in place. Message thread only. */
class ModulationEnvelopeDisplay : public juce::Component,
                                  private juce::Timer
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void pointDragged (int pointIndex, float stageTime, float level) = 0;
        virtual void pointDraggedTo (int pointIndex, int mouseX, int mouseY) = 0;
    };

    enum MenuItem { deletePointItem = 1, setLoopStartItem = 2, setLoopEndItem = 3, setSustainPointItem = 2 };

    ModulationEnvelopeDisplay();
    ~ModulationEnvelopeDisplay() override;

    void addListener (Listener*);
    void removeListener (Listener*);

    void setEnvelope (EnvelopeStages* envelopeToEdit) noexcept { geometry.envelope = envelopeToEdit; }
    EnvelopeStages* getEnvelope() const noexcept { return geometry.envelope; }
    EnvelopeGeometry& getGeometry() noexcept { return geometry; }
    juce::Label& getValueLabel() noexcept { return valueLabel; }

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

    // Mouse handling in component coordinates; the juce mouse callbacks forward here.
    void pointerMoved (int x, int y);
    void pointerExited();
    /** Returns the point whose menu should open, else -1. */
    int pointerPressed (int x, int y, bool leftButton, bool rightButton, int clickCount);
    void pointerDragged (int x, int y);
    void pointerReleased();

    /** The point menu for the current mode; empty when the point has none. */
    juce::PopupMenu buildPointMenu (int index) const;
    void applyPointMenuChoice (int index, int itemId);

    int getHoverSegment() const noexcept { return hoverSegment; }
    int getActivePoint() const noexcept { return activePoint; }
    int getPlayStage() const noexcept { return playMarker.stage; }

    /** One play-marker update (what the 100 ms timer does while the display is shown). */
    void updatePlayMarker();

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    static constexpr float dotSize = 15.0f;
    static constexpr float dotHalf = 7.5f;
    static constexpr float leftMargin = 15.0f;
    static constexpr float topMargin = 4.0f;

private:
    void timerCallback() override;
    void notifyEnvelope();
    void drawGrid (juce::Graphics&);
    void drawScale (juce::Graphics&);
    void drawPoints (juce::Graphics&, juce::Colour accent);

    juce::Array<Listener*> listeners;
    juce::StringArray curveTypeNames { "Exponential", "Stairs", "Sine", "Sine Ramp" };
    float visibleSpan = 2.0f, scrollOffset = 0.0f;
    int hoverSegment = -1, activePoint = -1;
    float pressPointX = 0.0f, pressPointY = 0.0f, handleY = 0.0f, lastMouseX = 0.0f, lastMouseY = 0.0f;
    float drawingWidth = 0.0f, drawingHeight = 0.0f;
    float bpm = 120.0f;
    int denominator = 4, numerator = 4;
    PlayMarker playMarker;
    EnvelopeGeometry geometry { nullptr };
    juce::Label valueLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationEnvelopeDisplay)
};

} // namespace calvet
