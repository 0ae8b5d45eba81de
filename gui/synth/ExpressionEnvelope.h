#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "engine/modulation/EnvelopeStages.h"

/** The response-curve editor of one expression source: it draws and edits the source's
    shape ("ex1Sh" .. "ex8Sh"), which maps the input (0..1, left to right) to the output
    (bottom to top). Double click inserts a point, right click removes one (or opens the
    polarity menu), dragging moves a point or bends the segment under the mouse. Every
    edit rebuilds the shape's 256-entry lookup table, which the voices read. A dot follows
    the source's live input on a 100 ms timer.

    The shape is owned by the plug-in state. The editor listens to it, so indices it keeps
    (hovered point and segment) are checked again whenever the shape changes, a state load
    included. */
class ExpressionEnvelope : public juce::Component,
                           private juce::Timer,
                           private calvet::EnvelopeStages::Listener
{
public:
    explicit ExpressionEnvelope (calvet::EnvelopeStages* shape);
    ~ExpressionEnvelope() override;

    void setExpressionNumber (int number);
    int getExpressionNumber() const noexcept { return expressionNumber; }

    /** The first point whose disc lies within 15 px of the position, -1 when none. */
    int pointAt (float x, float y) const noexcept;
    /** The segment whose band holds x (15 px free right of its first point, 7.5 px left of
        its second), -1 when x lies in no band. */
    int segmentAt (float x) const noexcept;
    /** Where a point inserted at the given time keeps the times in order. */
    int insertionIndexFor (float time) const noexcept;

    /** Shape position of a point: x of its centre and y of its top edge. */
    float pointX (int index) const noexcept;
    float pointTop (int index) const noexcept;

    /** The polarity menu (header "Polarity", items 1..3 = polarity + 1) and its result. */
    juce::PopupMenu buildPolarityMenu() const;
    void applyPolarityChoice (int itemId);

    int getHoveredPoint() const noexcept   { return hoveredPoint; }
    int getHoveredSegment() const noexcept { return hoveredSegment; }
    juce::Point<float> getDotPosition() const noexcept { return { dotX, dotY }; }

    /** Rebuilds the lookup table and the live output, and repaints. */
    void refreshTable();

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void timerCallback() override;

    /** One segment's path from (x0, y0) to (x1, y1) for its curve type and curvature. */
    static void addSegment (juce::Path&, float x0, float y0, float x1, float y1, int curveType, float curve);

private:
    void envelopeChanged (const juce::String&) override { checkIndices(); repaint(); }
    void checkIndices() noexcept;
    void drawCurve (juce::Graphics&);

    calvet::EnvelopeStages* shape;
    int expressionNumber = 1;
    int hoveredSegment = -1, hoveredPoint = -1;
    float handleY = 0.0f, lastY = 0.0f;
    // The press on a point and the point's time and level then: a drag moves the point by the
    // pointer's travel since the press.
    float pressX = 0.0f, pressY = 0.0f, pressTime = 0.0f, pressAmp = 0.0f;
    float dotX = 0.0f, dotY = 0.0f, lastInput = 0.0f;
    float xScale = 1.0f, yScale = 1.0f, lowestDragY = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExpressionEnvelope)
};
