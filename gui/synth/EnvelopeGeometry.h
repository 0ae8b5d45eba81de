#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "engine/modulation/EnvelopeStages.h"

namespace calvet
{

/** Conversions between an envelope's points and the pixels of the display that edits it,
    shared by the main envelope display and the modulation-envelope display.

    A point's x is leftMargin - scrollOffset + pixelsPerUnit x (sum of the times up to and
    including its own); its y is (1 - level) x drawingHeight. Which part of the point's dot
    these coordinates name (its corner or its centre) is the display's business. */
class EnvelopeGeometry
{
public:
    explicit EnvelopeGeometry (EnvelopeStages* envelopeToUse) noexcept : envelope (envelopeToUse) {}

    EnvelopeStages* envelope = nullptr;
    bool tempoSync = true;
    int gridDenominator = 4;
    bool snapToGrid = false;
    float scrollOffset = 0.0f;
    float visibleSpan = 2.0f;
    float width = 0.0f;
    float pixelsPerUnit = 0.0f;
    float drawingHeight = 0.0f;
    float leftMargin = 3.75f;
    float topMargin = 4.0f;
    float pointHitRadius = 15.0f;
    float segmentMargin = 15.0f;
    float dotHalf = 7.5f;
    float bpm = 120.0f;
    float numerator = 4.0f;
    float gridFactor = 4.0f;

    int getNumPoints() const noexcept { return envelope != nullptr ? envelope->getNumPoints() : 0; }

    /** width / visibleSpan, or 0 while either is not positive. */
    void updatePixelsPerUnit() noexcept;

    /** Sum of the times of points 0 .. i. */
    float getPointPosition (int i) const noexcept;
    float getPointX (int i) const noexcept;
    float getPointY (int i) const noexcept;

    /** The segment whose inner part (clear of both end dots) holds x; n - 1 (after the last
        point) when none does. */
    int getSegmentAt (float x) const noexcept;
    /** The first point whose dot lies within the hit radius of (x, y), else -1. */
    int getPointAt (float x, float y) const noexcept;
    /** The duration that puts point i at x (snapped to the grid when snapToGrid is set);
        it may be negative when x lies left of point i - 1. */
    float getStageTimeAt (int i, float x) const noexcept;
    /** Bends segment i so that its curve handle sits at y, then notifies. A flat segment
        (both ends at one level) has no handle to move and keeps its curve. */
    void setCurveFromY (int i, float y);
    /** The duration of stage i as "250 ms" below one second, "1.50 sec" from one second;
        with tempoSync the stored bars are first turned into seconds at the current tempo. */
    juce::String getTimeLabel (int i) const;
};

/** One envelope segment as drawn by both displays: one line per whole pixel column from
    start to end, shaped by the curve type (0 exponential, 1 stairs, 2 sine, 3 sine ramp)
    and the curve value. */
juce::Path makeEnvelopeSegmentPath (juce::Point<float> start, juce::Point<float> end, int curveType, float curve);

/** Appends the segment's lines to path, which must already hold a sub-path at start. */
void appendEnvelopeSegment (juce::Path& path, juce::Point<float> start, juce::Point<float> end, int curveType, float curve);

/** What a press on a point keeps for the drag that follows. The drag moves the point by the
    pointer's travel since the press, so the point keeps the offset to the pointer that the
    press gave it, wherever on its dot the press landed: a move straight up or down leaves
    its time as it was, a move straight across leaves its level. */
struct PointGrab
{
    float pointerX = 0.0f;   // the press on the time axis: its x plus the scroll at that moment
    float pointerY = 0.0f;
    float duration = 0.0f;   // the point's stage duration at the press
    float level = 0.0f;      // the point's level at the press

    void start (const EnvelopeGeometry&, int point, float x, float y) noexcept;
    /** The point's duration with the pointer at x (a scroll since the press counts as travel);
        negative when the pointer went back by more than the duration. */
    float durationAt (const EnvelopeGeometry&, float x) const noexcept;
    /** The point's level with the pointer at y, kept within 0..1. */
    float levelAt (const EnvelopeGeometry&, float y) const noexcept;
};

/** Where an envelope display draws its play marker, from the stage and elapsed time the
    envelope publishes for its most recent voice. */
struct PlayMarker
{
    int stage = -1;          // the segment the marker sits on, -1 for none
    float distance = 0.0f;   // how far along that segment's path it sits
    float lastElapsed = 0.0f;
    bool holding = false;    // the sustain-hold flag the display last drew

    /** Takes a new reading; true when the marker moved or the hold flag (which the
        points' colours show) changed, so the display should repaint. A held sustain
        publishes the same reading tick after tick: nothing to redraw. Between notes (no
        stage) the marker stays until the time runs backwards, which means a new note
        began. */
    bool update (int currentStage, float elapsed, float pixelsPerUnit, bool holdingNow = false) noexcept
    {
        const bool holdChanged = holdingNow != holding;
        holding = holdingNow;

        if (currentStage >= 0)
        {
            const float newDistance = elapsed * pixelsPerUnit + 2.0f;
            const bool moved = currentStage != stage || newDistance != distance;
            stage = currentStage;
            distance = newDistance;
            lastElapsed = elapsed;
            return moved || holdChanged;
        }
        if (elapsed < lastElapsed)
        {
            stage = -1;
            distance = 0.0f;
            lastElapsed = elapsed;
            return true;
        }
        return holdChanged;
    }
};

} // namespace calvet
