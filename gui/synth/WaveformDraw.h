#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <array>

namespace calvet
{
class FloatArrayParameter;
class PluginState;
class Wavetable;
}

/** The palette of the twelve drawing tools of `WaveformDraw`, four rows of three cells;
    tool k sits in column k mod 3, row k div 3. */
class WaveformDrawShapeSelector : public juce::Component,
                                  public juce::SettableTooltipClient
{
public:
    enum Tool { rampUp = 0, rampDown, level, peak, dip, bump, valley, smoothRise, smoothFall,
                curveUp, curveDown, noise };

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void shapeSelected (int index) = 0;
    };

    WaveformDrawShapeSelector();
    ~WaveformDrawShapeSelector() override;

    /** Appends the listener unless it is already there. */
    void addListener (Listener*);
    void removeListener (Listener*);

    /** The tool under a position: 3 x row + column, -1 outside the twelve cells
        (the strip left over right of and below them when the size is not a multiple). */
    int indexAt (juce::Point<int> position) const noexcept;

    int getSelectedIndex() const noexcept { return selectedIndex; }
    int getHoveredIndex() const noexcept  { return hoveredIndex; }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    static constexpr int rows = 4, columns = 3, lastShapeIndex = 11;

private:
    juce::Array<Listener*> listeners;
    int selectedIndex = 0;
    int hoveredIndex = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformDrawShapeSelector)
};

/** A surface on which the user draws one cycle of a wave, cell by cell of a grid, with
    one of the palette's tools. It edits a float array of the plug-in state in place
    (values -1..+1, +1 at the top) and, when an edit is finished, stores the array into
    its wave and marks the wave as drawn in the state, so the LFO or oscillator plays
    the drawing and the state saves it. Used by the LFO shape editor and the wavetable
    editor. Message thread only. */
class WaveformDraw : public juce::Component,
                     public WaveformDrawShapeSelector::Listener
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        /** After a press that drew, every drag event and every release. */
        virtual void waveformEdited() = 0;
    };

    static constexpr int snapshotLength = 2048;

    WaveformDraw (calvet::FloatArrayParameter* drawnShape = nullptr, calvet::Wavetable* wave = nullptr,
                  const juce::String& caption = {});
    ~WaveformDraw() override;

    /** Replaces shape, wave and caption and takes a snapshot of the new shape. */
    void setWaveform (calvet::FloatArrayParameter* drawnShape, calvet::Wavetable* wave,
                      const juce::String& caption, bool repaintNow);

    void addListener (Listener*);
    void removeListener (Listener*);

    /** Draws the selected tool into one grid cell (then mirrors it when mirror is on). */
    void drawShapeInCell (int column, int row, float amount, float curve, float noise);
    void removeDC();
    /** Scales the shape so its largest magnitude is 1; a silent shape is left alone. */
    void normalise();
    /** Rewrites the shape from the snapshot through a soft saturation; does not commit. */
    void applyDrive (float drive);
    /** Stores the shape into the wave and marks the wave as drawn, with the owner
        processor's audio suspended meanwhile. */
    void commitEdit();
    void takeSnapshot();

    void shapeSelected (int index) override { selectedShape = index; }
    int getSelectedShape() const noexcept { return selectedShape; }

    /** Grid cell of a surface position, as the mouse maps it. */
    int columnAt (float x) const noexcept;
    int rowAt (float y) const noexcept;

    calvet::FloatArrayParameter* getDrawnShape() const noexcept { return drawnShape; }
    calvet::Wavetable* getWave() const noexcept { return wave; }
    const juce::String& getCaption() const noexcept { return caption; }
    float getNoiseAmount() const noexcept { return noiseAmount; }
    float getToolAmount() const noexcept { return toolAmount; }
    const std::array<float, snapshotLength>& getSnapshot() const noexcept { return snapshot; }

    /** The string value that marks a wave as drawn ("l1Wa" -> "l1WEdit", "o1Tab" -> "o1Ed"),
        empty for a wave this surface never writes. */
    static juce::String editFlagFor (const juce::String& waveId);

    void paint (juce::Graphics&) override;
    void resized() override {}
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override { repaint(); }

    // Set directly by the owning editor.
    float referencePosition = 0.0f;
    bool mirror = false;
    calvet::PluginState* pluginState = nullptr;
    int gridColumns = 2, gridRows = 2;
    calvet::Wavetable* referenceWavetable = nullptr;

private:
    int shapeLength() const noexcept;
    float valueAt (int index) const noexcept;
    void setValue (int index, float value);
    void tellListeners();
    juce::Path makeCurve (const float* values, int count, float width, float height) const;

    float toolAmount = 1.0f;
    bool leftButtonHeld = false, rightButtonHeld = false;
    float noiseAmount = 0.1f;
    int currentColumn = 0, currentRow = 0;
    int selectedShape = 0;
    juce::String caption;
    juce::Point<float> lastMousePosition;
    calvet::FloatArrayParameter* drawnShape = nullptr;
    calvet::Wavetable* wave = nullptr;
    juce::Array<Listener*> listeners;
    std::array<float, snapshotLength> snapshot {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformDraw)
};
