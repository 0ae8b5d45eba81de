/*
 * Converts between an envelope's stage durations and levels and the pixels of its drawing, finds
 * what lies under the mouse, and builds the curve paths. A point's x comes from the sum of the
 * durations up to it, scaled by pixelsPerUnit, so that scale must be updated after the width or
 * visible span changes. PointGrab keeps a drag relative to where it began.
 */
#include "gui/synth/EnvelopeGeometry.h"

#include <cmath>

namespace calvet
{

void EnvelopeGeometry::updatePixelsPerUnit() noexcept
{
    // A width of 800 showing a span of 4 gives 200 pixels per unit. Zero means no usable scale,
    // and the functions that divide by it test for that first.
    pixelsPerUnit = (width > 0.0f && visibleSpan > 0.0f) ? width / visibleSpan : 0.0f;
}

float EnvelopeGeometry::getPointPosition (int i) const noexcept
{
    float sum = 0.0f;
    // An index past the end gives the total length. Durations 0.5, 0.25 and 1 put point 2 at 1.75.
    const int last = juce::jmin (i, getNumPoints() - 1);

    for (int j = 0; j <= last; ++j)
        sum += envelope->getTime (j);

    return sum;
}

float EnvelopeGeometry::getPointX (int i) const noexcept
{
    return leftMargin - scrollOffset + pixelsPerUnit * getPointPosition (i);
}

float EnvelopeGeometry::getPointY (int i) const noexcept
{
    if (envelope == nullptr)
        return drawingHeight;

    // y grows downwards: level 0.25 in a height of 200 lies at 150.
    return (1.0f - envelope->getAmp (i)) * drawingHeight;
}

int EnvelopeGeometry::getSegmentAt (float x) const noexcept
{
    const int n = getNumPoints();

    // Only the stretch clear of the dots at both ends counts as a segment. Elsewhere the result is
    // n - 1, which no segment has as its index.
    for (int j = 0; j + 1 < n; ++j)
        if (x - segmentMargin > getPointX (j) && x + dotHalf < getPointX (j + 1))
            return j;

    return n - 1;
}

int EnvelopeGeometry::getPointAt (float x, float y) const noexcept
{
    const int n = getNumPoints();

    // The hit area is a square, and where points overlap the lowest index wins.
    for (int i = 0; i < n; ++i)
        if (std::abs (x - getPointX (i)) < pointHitRadius && std::abs (y - getPointY (i)) < pointHitRadius)
            return i;

    return -1;
}

float EnvelopeGeometry::getStageTimeAt (int i, float x) const noexcept
{
    float p = x - leftMargin + scrollOffset;

    if (snapToGrid && width > 0.0f)
    {
        const float cells = (float) gridDenominator * gridFactor * visibleSpan;
        // Rounds to the nearest grid line, with exact halves going down. With 16 cells over 800
        // pixels, 130 becomes 150 and 125 becomes 100.
        if (cells > 0.0f)
            p = std::floor (p / width * cells + 0.4999f) / cells * width;
    }

    if (pixelsPerUnit <= 0.0f)
        return 0.0f;

    // Subtracting the previous point's position leaves this stage's duration; it is negative when
    // x lies left of that point.
    return p / pixelsPerUnit - (i > 0 ? getPointPosition (i - 1) : 0.0f);
}

void EnvelopeGeometry::setCurveFromY (int i, float y)
{
    if (envelope == nullptr || ! juce::isPositiveAndBelow (i + 1, getNumPoints()))
        return;

    const float y0 = getPointY (i), y1 = getPointY (i + 1);

    // A level segment has no height to divide by, so its curve stays as it is.
    if (y1 == y0)
        return;

    // Dragging from 200 to 100 with the mouse at 125 is 0.75 of the way and sets 0.25. The default
    // curve shape then passes through that height at its middle.
    envelope->setCurve (i, 1.0f - (y - topMargin - y0) / (y1 - y0));
    envelope->sendChangeMessage();
}

juce::String EnvelopeGeometry::getTimeLabel (int i) const
{
    if (envelope == nullptr)
        return {};

    double t = envelope->getTime (i);

    // One unit lasts numerator beats: at 120 bpm and numerator 4 that is 2 seconds, so 0.25 reads
    // "500 ms".
    if (tempoSync && bpm > 0.0f)
        t = numerator * 60.0 / bpm * t;

    if (t >= 1.0)
        return juce::String (t, 2) + " sec";

    return juce::String ((int) (t * 1000.0)) + " ms";
}

//==============================================================================
void PointGrab::start (const EnvelopeGeometry& g, int point, float x, float y) noexcept
{
    // Stored with the scroll offset included, so scrolling during the drag moves the point along
    // with the content.
    pointerX = x + g.scrollOffset;
    pointerY = y;
    duration = g.envelope != nullptr ? g.envelope->getTime (point) : 0.0f;
    level = g.envelope != nullptr ? g.envelope->getAmp (point) : 0.0f;
}

float PointGrab::durationAt (const EnvelopeGeometry& g, float x) const noexcept
{
    if (g.pixelsPerUnit <= 0.0f)
        return duration;

    // Moving 40 pixels at 200 per unit adds 0.2. Unlike the level, the duration is not limited
    // here.
    return duration + (x + g.scrollOffset - pointerX) / g.pixelsPerUnit;
}

float PointGrab::levelAt (const EnvelopeGeometry& g, float y) const noexcept
{
    if (g.drawingHeight <= 0.0f)
        return level;

    return juce::jlimit (0.0f, 1.0f, level - (y - pointerY) / g.drawingHeight);
}

//==============================================================================
void appendEnvelopeSegment (juce::Path& path, juce::Point<float> start, juce::Point<float> end, int curveType, float curve)
{
    const float w = end.x - start.x;
    const float dy = end.y - start.y;
    // Kept below 1 so that k in the default shape stays negative and its divisor d positive from t
    // = 0 to 1.
    const float f = juce::jmin (1.0f - curve, 0.999f);
    const float twoPi = juce::MathConstants<float>::twoPi;

    auto yAt = [&] (float t) -> float
    {
        switch (curveType)
        {
            case 1:
            {
                // A curve of 0.5 gives 12 steps. The last rise is drawn by the closing line to the
                // end point.
                const int steps = (int) (juce::jmax (f, 0.05f) * 25.0f);
                return start.y + dy * std::floor (t * (float) steps) / (float) juce::jmax (steps, 1);
            }
            case 2:
            {
                const int m = (int) (juce::jmax (f, 0.05f) * 15.0f);
                // The half turn taken off makes the cosine finish at -1, so the wave arrives at
                // the end level.
                return start.y + dy * (0.5f - 0.5f * std::cos (twoPi * t * ((float) m - 0.5f)));
            }
            case 3:
            {
                const float e = 2.0f * (juce::jlimit (0.05f, 0.95f, 1.0f - curve) - 0.5f);
                const int m = (int) std::abs (15.0f * e);
                // Below curve 0.5 the swing grows from the start level; otherwise it shrinks
                // towards the end level. The t + 1 in the second form makes it begin exactly at
                // the start.
                if (e > 0.0f)
                    return start.y + dy * t * (0.5f - 0.5f * std::cos (twoPi * t * ((float) m - 0.5f)));
                return end.y - dy * (1.0f - t) * (0.5f - 0.5f * std::cos (twoPi * (t + 1.0f) * ((float) m - 0.5f)));
            }
            default:
            {
                // Curve 0.5 gives k = -1 and d = 1, a straight line. At t = 0.5 the curve has
                // covered the fraction f.
                const float k = 1.0f - 1.0f / juce::jmax (f, 0.005f);
                const float d = (t - 1.0f) * k + t;
                return d != 0.0f ? start.y + dy * t / d : start.y;
            }
        }
    };

    // One line per pixel column; a segment far wider than any screen gets coarser steps.
    const int stride = juce::jmax (1, (int) (w / 16384.0f));

    // A segment without width skips the loop, so nothing is divided by zero and only the line to
    // the end is drawn.
    for (int c = 0; (float) c < w; c += stride)
    {
        const float y = yAt ((float) c / w);
        path.lineTo (start.x + (float) c, std::isfinite (y) ? y : start.y);
    }

    path.lineTo (end);
}

juce::Path makeEnvelopeSegmentPath (juce::Point<float> start, juce::Point<float> end, int curveType, float curve)
{
    juce::Path path;
    // The append function adds only lines, so the path must already stand at the start point.
    path.startNewSubPath (start);
    appendEnvelopeSegment (path, start, end, curveType, curve);
    return path;
}

} // namespace calvet
