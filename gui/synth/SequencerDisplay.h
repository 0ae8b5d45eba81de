#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "engine/sequencer/SequencerSteps.h"
#include "gui/frame/TextFit.h"
#include <vector>

namespace calvet { class PluginState; }

/** The step sequencer's note grid: 32 steps by 49 rows (semitone offsets +24 at the top to
    -24 at the bottom). A click in an empty cell adds a note, a drag from there paints more;
    a press on a note and a drag moves it; the last 8 pixels of a note resize it; the right
    button deletes. It edits the engine's own grid (the state's SequencerSteps) under the
    grid's lock; the audio thread's sequencer reads the same grid. */
class SequencerDisplay : public juce::Component
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void noteDragged (const juce::MouseEvent&) = 0;
    };

    static constexpr int numSteps = 32, numRows = 49;

    SequencerDisplay() = default;

    void setModel (calvet::SequencerSteps* grid, calvet::PluginState* state, juce::Slider* stepsKnob)
    {
        steps = grid;
        pluginState = state;
        stepsSlider = stepsKnob;
    }
    void addListener (Listener* l) { if (l != nullptr) listeners.addIfNotAlreadyThere (l); }
    void removeListener (Listener* l) { listeners.removeFirstMatchingValue (l); }

    /** The first note (grid order) in that row covering that step, else -1. Takes the lock. */
    int noteAt (int step, int row) const;

    /** The label of a row: "+24" for row 0 down to "0" for row 24 and "-24" for row 48. */
    static juce::String rowLabel (int row);
    /** Where a row's label is drawn when the grid is drawn at pixelScale device pixels a unit
        (the window's scale): inside the row's cell of the first column (the steps to its right
        stay clear), right-aligned. Its left edge keeps a whole device pixel clear of the
        column's left line, which is drawn in the labels' own colour (a glyph touching it reads
        as part of the line, cut), and its right edge keeps off the pixels of the next line,
        wherever the grid's origin falls within a device pixel. */
    static juce::Rectangle<float> rowLabelArea (int row, int cellWidth, int cellHeight, float pixelScale);
    /** One height for every row label: the largest, up to 20, at which each fits its area
        (below 12 only where the window is too small for that). */
    static float rowLabelFontHeight (int cellWidth, int cellHeight, float pixelScale);
    /** The row labels' fitting rules at that height. */
    static calvet::TextFitRules rowLabelRules (float fontHeight);

    /** A row's label as the grid lays it out for the scale it was last drawn at (before any
        drawing, for the scale of its place in the window). */
    const calvet::FittedText& getRowLabelLayout (int row) const { return rowLabelLayouts.at ((size_t) row); }
    float getRowLabelScale() const noexcept { return rowLabelScale; }

    int getCellWidth() const noexcept { return cellWidth; }
    int getCellHeight() const noexcept { return cellHeight; }
    float getNewNoteLength() const noexcept { return newNoteLength; }

    // Mouse handling in component coordinates; the juce callbacks forward here. A grid
    // that has not been laid out yet (or is too small for one pixel per cell) ignores them.
    void pointerPressed (int x, int y, bool leftButton, bool rightButton);
    /** A move drag reports the event to the listeners (the page scrolls with it). */
    void pointerDragged (int x, int y, bool leftButton, bool rightButton, int distanceFromPress,
                         const juce::MouseEvent* event = nullptr);
    void pointerReleased() { resizingNote = -1; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    bool hasCells() const noexcept { return cellWidth > 0 && cellHeight > 0 && steps != nullptr; }
    void layOutRowLabels (float pixelScale);
    int noteEnd (const calvet::SequencerNote&) const noexcept;

    calvet::PluginState* pluginState = nullptr;
    juce::Slider* stepsSlider = nullptr;
    juce::Array<Listener*> listeners;
    int resizingNote = -1;
    int lastMouseX = 0;
    float newNoteLength = 1.0f;
    bool createdOnPress = false;
    int movingNote = -1;
    int dragRow = -1, dragStep = -1;
    int cellWidth = 0, cellHeight = 0;
    std::vector<calvet::FittedText> rowLabelLayouts; ///< each row's label, laid out for the cell size and scale
    float rowLabelScale = 0.0f;                      ///< the device pixels a unit they were laid out for
    calvet::SequencerSteps* steps = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencerDisplay)
};
