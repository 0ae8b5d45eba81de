/*
 * Draws a response curve and lets the mouse reshape it. A press picks a point or a segment and
 * records its state; the drag then writes times, levels or curvature into the shared shape, and
 * refreshTable rebuilds the table and the live output from it. The timer works the other way,
 * reading input and output from the shape to place the dot. Drawing and hit testing share pointX
 * and pointTop, so both depend on the scales set in resized.
 */
#include "gui/synth/ExpressionEnvelope.h"
#include "gui/frame/MenuRunner.h"
#include "gui/synth/SynthColours.h"
#include <cmath>

namespace
{
    constexpr float pointSize = 15.0f, halfPoint = 7.5f, offset = 5.0f;
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
}

ExpressionEnvelope::ExpressionEnvelope (calvet::EnvelopeStages* s) : shape (s)
{
    if (shape != nullptr)
        shape->addListener (this);
    startTimer (100);
}

ExpressionEnvelope::~ExpressionEnvelope()
{
    stopTimer();
    if (shape != nullptr)
        shape->removeListener (this);
}

void ExpressionEnvelope::setExpressionNumber (int number)
{
    expressionNumber = number;
    repaint();
}

void ExpressionEnvelope::resized()
{
    xScale = (float) getWidth() - offset;
    yScale = (float) getHeight() - offset;
    lowestDragY = (float) getHeight() - 4.0f;
}

float ExpressionEnvelope::pointX (int index) const noexcept   { return shape->getTime (index) * xScale + offset; }
float ExpressionEnvelope::pointTop (int index) const noexcept { return (1.0f - shape->getAmp (index)) * yScale; }

int ExpressionEnvelope::pointAt (float x, float y) const noexcept
{
    if (shape == nullptr)
        return -1;
    // The reach is a square around the disc's top centre, limits excluded. Where discs overlap,
    // the lowest index wins.
    for (int k = 0; k < shape->getNumPoints(); ++k)
        if (std::abs (x - pointX (k)) < pointSize && std::abs (y - pointTop (k)) < pointSize)
            return k;
    return -1;
}

int ExpressionEnvelope::segmentAt (float x) const noexcept
{
    if (shape == nullptr)
        return -1;
    // Points at x = 5 and x = 105 give a band from 20 to 97.5, both excluded. Points 22.5 px apart
    // or closer leave no band, so that segment cannot be picked.
    for (int i = 0; i + 1 < shape->getNumPoints(); ++i)
        if (x - pointSize > pointX (i) && x + halfPoint < pointX (i + 1))
            return i;
    // No band: no segment, rather than one past the last point, which has no right-hand point.
    return -1;
}

int ExpressionEnvelope::insertionIndexFor (float time) const noexcept
{
    const int n = shape != nullptr ? shape->getNumPoints() : 0;
    int index = 0;
    // Equal times count as passed, so a new point goes after those at its own time: with times 0,
    // 0.5 and 1, a time of 0.5 gives index 2. A time of 1 counts 3, which is then limited to 2.
    while (index < n && shape->getTime (index) <= time)
        ++index;
    // The first and last points span the input range and never move sideways: a new point
    // always goes between them.
    return n < 2 ? n : juce::jlimit (1, n - 1, index);
}

void ExpressionEnvelope::checkIndices() noexcept
{
    const int n = shape != nullptr ? shape->getNumPoints() : 0;
    if (hoveredPoint >= n)
        hoveredPoint = -1;
    if (hoveredSegment >= n - 1)
        hoveredSegment = -1;
}

void ExpressionEnvelope::refreshTable()
{
    if (shape != nullptr)
    {
        // The table comes first because the lookup must read the edited curve. An input of 0.5
        // reads entry 127, since the cast drops the fraction of 127.5.
        shape->updateLookupTable (calvet::EnvelopeStages::defaultLookupTableSize);
        const float input = shape->playheadPosition.load();
        shape->currentValue = shape->getLookupValue ((int) (input * 255.0f));
    }
    repaint();
}

//==============================================================================
juce::PopupMenu ExpressionEnvelope::buildPolarityMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Polarity");
    const int current = shape != nullptr ? shape->polarity.load() : 0;
    const char* const names[] = { "Positive", "Negative", "Bipolar" };
    for (int k = 0; k < 3; ++k)
        menu.addItem (k + 1, names[k], true, current == k);
    return menu;
}

void ExpressionEnvelope::applyPolarityChoice (int itemId)
{
    if (shape == nullptr || itemId < 1 || itemId > 3)
        return;
    shape->polarity = itemId - 1;
    repaint();
}

//==============================================================================
void ExpressionEnvelope::mouseMove (const juce::MouseEvent& e)
{
    checkIndices();
    const int segment = segmentAt (e.position.x);
    if (segment != hoveredSegment)
    {
        hoveredSegment = segment;
        repaint();
        return;
    }
    const int point = pointAt (e.position.x, e.position.y);
    if (point != hoveredPoint)
    {
        hoveredPoint = point;
        repaint();
    }
}

void ExpressionEnvelope::mouseExit (const juce::MouseEvent&)
{
    hoveredSegment = -1;
    repaint();
}

void ExpressionEnvelope::mouseDown (const juce::MouseEvent& e)
{
    checkIndices();
    if (shape == nullptr)
        return;
    const float x = e.position.x, y = e.position.y;

    if (e.mods.isLeftButtonDown() && e.getNumberOfClicks() == 2)
    {
        if (pointAt (x, y) == -1)
        {
            const float time = juce::jlimit (0.0f, 1.0f, (x - offset) / xScale);
            shape->insertPoint (insertionIndexFor (time), time, 1.0f - y / yScale);
            refreshTable();
        }
    }
    else if (e.mods.isRightButtonDown())
    {
        const int point = pointAt (x, y);
        if (point != -1)
        {
            // The table and the players read two points: the last two stay.
            if (shape->getNumPoints() > calvet::EnvelopeStages::minPoints)
            {
                shape->removePoint (point);
                checkIndices();
                refreshTable();
            }
        }
        else
        {
            juce::Component::SafePointer<ExpressionEnvelope> safe (this);
            calvet::MenuRunner::show (buildPolarityMenu(), this, [safe] (int chosen)
            {
                if (safe != nullptr)
                    safe->applyPolarityChoice (chosen);
            });
        }
    }
    else if (e.mods.isLeftButtonDown())
    {
        hoveredPoint = pointAt (x, y);
        hoveredSegment = segmentAt (x);
        // Tops of 0 and 100 with curvature 0.25 put the handle at 100 x 0.75 + 5 = 80. mouseDrag
        // inverts this formula (1 - 75 / 100 = 0.25), so the two must change together.
        if (hoveredPoint == -1 && hoveredSegment != -1)
            handleY = pointTop (hoveredSegment) + (pointTop (hoveredSegment + 1) - pointTop (hoveredSegment))
                                                      * (1.0f - shape->getCurve (hoveredSegment)) + offset;
    }
    // Whichever point a drag from this press moves, it moves from where it is now.
    if (hoveredPoint != -1)
    {
        // mouseDrag adds the whole travel to these fixed start values, so a limit reached on the
        // way leaves no lasting shift between point and pointer.
        pressX = x;
        pressY = y;
        pressTime = shape->getTime (hoveredPoint);
        pressAmp = shape->getAmp (hoveredPoint);
    }
    lastY = y;
    repaint();
}

void ExpressionEnvelope::mouseDrag (const juce::MouseEvent& e)
{
    checkIndices();
    if (shape == nullptr)
        return;
    const float x = e.position.x, y = e.position.y;
    const int n = shape->getNumPoints();

    if (hoveredPoint != -1)
    {
        // The point follows the pointer's travel since the press, not the pointer itself: the
        // press can land anywhere on the disc, whose top centre is the point's position.
        const int p = hoveredPoint;
        // The end points keep their times. An inner point may reach a neighbour's time but not
        // pass it; with xScale 200, 20 px of travel shift its time by 0.1.
        if (p > 0 && p < n - 1 && xScale > 0.0f)
        {
            const float time = pressTime + (x - pressX) / xScale;
            shape->setTime (p, juce::jlimit (shape->getTime (p - 1), shape->getTime (p + 1), time));
            shape->sendChangeMessage();
        }
        if (yScale > 0.0f)
        {
            const float lowest = 1.0f - lowestDragY / yScale;
            shape->setAmp (p, juce::jlimit (lowest, 1.0f, pressAmp - (y - pressY) / yScale));
        }
        shape->sendChangeMessage();
        lastY = juce::jlimit (0.0f, lowestDragY, y);
    }
    else if (hoveredSegment != -1)
    {
        const int s = hoveredSegment;
        const float rise = pointTop (s + 1) - pointTop (s);
        // A flat segment has no height to bend against: its curvature stays as it is.
        if (rise != 0.0f)
        {
            shape->setCurve (s, 1.0f - (handleY - offset - pointTop (s)) / rise);
            shape->sendChangeMessage();
        }
        // Because lastY is limited too, a pointer returning from 50 to 30 px below the editor does
        // not lift the handle yet; it rises only once the pointer is back inside.
        handleY = juce::jlimit (4.0f, (float) getHeight(), handleY + y - lastY);
        lastY = juce::jlimit (4.0f, (float) getHeight(), y);
    }
    else
    {
        return;
    }
    refreshTable();
}

void ExpressionEnvelope::timerCallback()
{
    if (shape == nullptr)
        return;
    // Repaints only when the dot moves: a held note publishes the same reading every tick.
    const float input = shape->playheadPosition.load();
    if (input >= 0.0f)
    {
        const float x = input * xScale + offset + 2.0f;
        const float y = (1.0f - shape->currentValue.load()) * yScale;
        lastInput = input;
        if (x == dotX && y == dotY)
            return;
        dotX = x;
        dotY = y;
        repaint();
    }
    else if (input < lastInput)
    {
        // The first negative reading after a valid one sends the dot to (0, 0). Storing it makes
        // equal readings that follow fail the test above.
        lastInput = input;
        if (dotX == 0.0f && dotY == 0.0f)
            return;
        dotX = dotY = 0.0f;
        repaint();
    }
}

//==============================================================================
void ExpressionEnvelope::addSegment (juce::Path& path, float x0, float y0, float x1, float y1, int curveType, float c)
{
    const float dx = x1 - x0, dy = y1 - y0;
    path.startNewSubPath (x0, y0);

    // Runs m - 0.5 cosine cycles as u goes from 0 to 1. For a whole m, 0 included, that ends on a
    // half cycle, so the value goes from 0 to 1 and the curve meets the segment's end without a
    // jump.
    auto cosineStep = [] (float u, float m) { return 0.5f - 0.5f * std::cos (twoPi * u * (m - 0.5f)); };
    auto yAt = [&] (float u) -> float
    {
        switch (curveType)
        {
            case 0:
            {
                // At u = 0.5 this reaches 1 - c of the rise, the place mouseDown gives the handle:
                // c = 0.25 makes k = -1/3 and 0.5 / (0.1667 + 0.5) = 0.75, while c = 0.5 draws a
                // straight line. The limits keep 1 - c off 0, a division by zero, and off 1, where
                // u = 0 would give 0 / 0.
                const float k = 1.0f - 1.0f / juce::jlimit (0.005f, 0.999f, 1.0f - c);
                return y0 + dy * u / ((u - 1.0f) * k + u);
            }
            case 1:
            {
                // The count stays between 1 and 24, so it can divide. At c = 0.5 there are 12
                // steps, and u = 0.3 gives floor (3.6) / 12 = 0.25 of the rise.
                const float m = (float) (int) (juce::jlimit (0.05f, 0.999f, 1.0f - c) * 25.0f);
                return y0 + dy * std::floor (u * m) / m;
            }
            case 2:
                return y0 + dy * cosineStep (u, (float) (int) (juce::jlimit (0.05f, 0.999f, 1.0f - c) * 15.0f));
            case 3:
            {
                const float f = juce::jlimit (0.05f, 0.95f, 1.0f - c);
                const float s = 2.0f * f - 1.0f;
                // The number of swings grows away from c = 0.5; c = 0.25 gives s = 0.5 and m = 7.
                // Below 0.5 the swings widen from the start, otherwise they shrink towards the
                // end, where u + 1 makes the cosine value begin at 1 and the curve at y0.
                const float m = (float) (int) std::abs (15.0f * s);
                if (s > 0.0f)
                    return y0 + dy * u * cosineStep (u, m);
                return y1 - dy * (1.0f - u) * cosineStep (u + 1.0f, m);
            }
            default:
                return y0;
        }
    };

    // Dividing by dx needs a positive width. Without one, or with an unknown type, only the
    // closing line is drawn, which also ends the sampled curve exactly on its end point.
    if (dx > 0.0f && curveType >= 0 && curveType <= 3)
        for (float o = 0.0f; o < dx; o += 1.0f)
            path.lineTo (x0 + o, yAt (o / dx));
    path.lineTo (x1, y1);
}

void ExpressionEnvelope::drawCurve (juce::Graphics& g)
{
    const auto main = calvet::accentColourOf (*this);
    const float h = (float) getHeight();
    const int polarity = shape->polarity.load();
    // The fill hangs from the top edge for negative polarity, spreads from about mid-height for
    // bipolar, and rises from just below the bottom edge otherwise.
    const float base = polarity == calvet::EnvelopeStages::negative ? 0.0f
                     : polarity == calvet::EnvelopeStages::bipolar ? (lowestDragY + halfPoint) / 2.0f
                                                                    : lowestDragY + halfPoint;
    const int n = shape->getNumPoints();
    for (int i = 0; i + 1 < n; ++i)
    {
        juce::Path path;
        addSegment (path, pointX (i), pointTop (i) + halfPoint, pointX (i + 1), pointTop (i + 1) + halfPoint,
                    shape->getCurveType (i), shape->getCurve (i));
        g.setColour (i == hoveredSegment ? juce::Colour (211, 211, 211) : main.withAlpha (0.9f));
        g.strokePath (path, juce::PathStrokeType (3.0f));
        // The outline is stroked before these lines join the path; otherwise the area's sides and
        // baseline would be stroked too.
        path.lineTo (pointX (i + 1), base);
        path.lineTo (pointX (i), base);
        path.closeSubPath();
        g.setGradientFill (juce::ColourGradient (main.withAlpha (0.1f), 0.0f, 0.0f, main.withAlpha (0.6f), 0.0f, h, false));
        g.fillPath (path);
    }

    const auto dotColour = main.withAlpha (0.8f);
    g.setColour (dotColour);
    g.fillEllipse (dotX - 7.0f, dotY, 14.0f, 14.0f);

    static const char* const scales[3][5] = { { "100", "75", "50", "25", "" },
                                              { "", "-25", "-50", "-75", "-100" },
                                              { "100", "50", "0", "-50", "-100" } };
    const int q = getHeight() / 4;
    g.setFont (16.0f);
    for (int k = 0; k < 5; ++k)
        g.drawText (scales[juce::jlimit (0, 2, polarity)][k], 11, k * q, 30, 20, juce::Justification::centred);
}

void ExpressionEnvelope::paint (juce::Graphics& g)
{
    const auto main = calvet::accentColourOf (*this);
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setColour (main);
    g.drawRect (getLocalBounds());

    g.setColour (juce::Colour (128, 128, 128).withAlpha (0.7f));
    for (int i = 1; i <= 3; ++i)
        g.drawRect (juce::Rectangle<float> (0.0f, (float) i * h / 4.0f, w, 1.0f), 1.0f);

    if (shape == nullptr)
        return;
    drawCurve (g);

    const auto pointColour = calvet::envelopePointColourOf (*this);
    // Counting down paints the lowest index last, so the disc on top is the one pointAt finds
    // first.
    for (int k = shape->getNumPoints(); --k >= 0;)
    {
        g.setColour (k == hoveredPoint ? main : pointColour);
        g.fillEllipse (pointX (k) - halfPoint, pointTop (k), pointSize, pointSize);
    }

    g.setColour (main);
    g.setFont (26.0f);
    g.drawText (juce::String (expressionNumber), 0, 0, getWidth(), 40, juce::Justification::centred);
}
