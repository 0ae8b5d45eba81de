/*
 * Shows the envelope's points, curves and play marker over a cached time grid and turns pointer
 * input into edits of the shared model. A press picks a point or, failing that, a segment; the
 * drags that follow read that choice from activePoint and hoverSegment, change the model and
 * redraw. Positions come from the geometry object, which holds its own copies of span, scroll,
 * size and tempo, so the setters for these update both copies. A change of span, size or tempo
 * also needs updatePixelsPerUnit before the redraw.
 */
#include "gui/synth/MultiStageEnvelopeDisplay.h"
#include "gui/synth/SynthColours.h"

#include <cmath>

namespace calvet
{

MultiStageEnvelopeDisplay::MultiStageEnvelopeDisplay (EnvelopeStages& envelopeToEdit)
    : EnvelopeDisplayBase (66, 22.0f), envelope (envelopeToEdit), geometry (&envelopeToEdit)
{
    geometry.tempoSync = false;
    geometry.visibleSpan = visibleSpan;
}

MultiStageEnvelopeDisplay::~MultiStageEnvelopeDisplay() = default;

//==============================================================================
void MultiStageEnvelopeDisplay::refresh()
{
    if (gridImage.isValid())
    {
        gridImage.clear (gridImage.getBounds());

        if (! simpleMode)
        {
            juce::Graphics g (gridImage);
            drawGrid (g);
        }
    }

    repaint();
}

float MultiStageEnvelopeDisplay::snapX (float x) const noexcept
{
    const float w = (float) getWidth();

    if (! snapToGrid || w <= 0.0f)
        return x;

    // With a width of 400 and a span of 4 there are 64 steps: x = 103 is step 16.48 and goes to
    // 16, or x = 100, while x = 104 is step 16.64 and goes to 17, or x = 106.25.
    const float d = snapDivisions * visibleSpan;
    return std::floor (x / w * d + 0.4999f) / d * w;
}

void MultiStageEnvelopeDisplay::setVisibleSpan (float span)
{
    // Written as a negated comparison so that NaN is refused as well as zero and negative spans;
    // the old span then stays.
    if (! (span > 0.0f) || ! std::isfinite (span))
        return;

    visibleSpan = span;
    geometry.visibleSpan = span;
    geometry.updatePixelsPerUnit();
    refresh();
}

void MultiStageEnvelopeDisplay::setScrollOffset (float offset)
{
    scrollOffset = offset;
    geometry.scrollOffset = offset;
    refresh();
}

void MultiStageEnvelopeDisplay::setTempo (double newBpm, int newNumerator, int newDenominator)
{
    bpm = (float) newBpm;
    // drawGrid takes a remainder by the numerator, so a zero must not get through.
    numerator = juce::jmax (1, newNumerator);
    denominator = juce::jmax (1, newDenominator);
    geometry.gridDenominator = denominator;
    geometry.bpm = bpm;
    geometry.numerator = (float) numerator;
    geometry.updatePixelsPerUnit();
    refresh();
}

void MultiStageEnvelopeDisplay::setSimpleMode (bool shouldBeSimple)
{
    simpleMode = shouldBeSimple;
    refresh();
}

//==============================================================================
void MultiStageEnvelopeDisplay::resized()
{
    const int w = getWidth(), h = getHeight();

    gridImage = (w > 0 && h > 0) ? juce::Image (juce::Image::ARGB, w, h, true) : juce::Image();
    drawingWidth = (float) w - leftMargin;
    drawingHeight = (float) h - 2.0f * topMargin;

    geometry.width = (float) w;
    geometry.leftMargin = leftMargin;
    geometry.topMargin = topMargin;
    geometry.drawingHeight = drawingHeight;
    geometry.updatePixelsPerUnit();

    valueLabel.setBounds (w - 90, 2, 90, 30);
    refresh();
}

void MultiStageEnvelopeDisplay::drawGrid (juce::Graphics& g)
{
    // Half a dot is taken off the width and added to each line's x, because paint puts point
    // centres at that same offset from the geometry's positions.
    const float u = (float) getWidth() - leftMargin - dotHalf;
    const float h = (float) getHeight();

    auto drawLines = [&] (float cells, auto colourFor)
    {
        if (! (cells > 0.0f) || ! (u > 0.0f))
            return;

        const float cell = u / cells;
        const int first = (int) (scrollOffset / cell);

        for (int k = first; (float) k < (float) first + cells + 1.0f; ++k)
        {
            g.setColour (colourFor (k));
            g.fillRect (juce::Rectangle<float> ((float) k * cell + leftMargin + dotHalf - scrollOffset, 0.0f, 1.0f, h));
        }
    };

    // The fine lines go first so the beat lines cover them. In 4/4 at a span of 1 that is 16 fine
    // cells under 4 beats.
    drawLines ((float) (denominator * numerator) * visibleSpan,
               [] (int) { return juce::Colours::darkgrey.withAlpha (0.5f); });
    drawLines ((float) numerator * visibleSpan, [this] (int k)
    {
        return (k % numerator == 0 ? juce::Colours::lightskyblue : juce::Colours::grey).withAlpha (0.8f);
    });
}

void MultiStageEnvelopeDisplay::paint (juce::Graphics& g)
{
    if (gridImage.isValid() && ! g.getClipBounds().isEmpty())
        g.drawImageAt (gridImage, 0, 0);

    const int n = envelope.getNumPoints();
    const auto accent = accentColourOf (*this);
    const float height = (float) getHeight();

    if (n >= 2)
    {
        for (int i = 0; i + 1 < n; ++i)
        {
            const juce::Point<float> start (geometry.getPointX (i) + dotHalf, geometry.getPointY (i) + dotHalf);
            const juce::Point<float> end (geometry.getPointX (i + 1) + dotHalf, geometry.getPointY (i + 1) + dotHalf);
            auto path = makeEnvelopeSegmentPath (start, end, envelope.getCurveType (i), envelope.getCurve (i));

            auto colour = i == hoverSegment ? juce::Colours::lightgrey : accent.withAlpha (0.8f);

            if (i == playMarker.stage)
            {
                const auto marker = path.getPointAlongPath (playMarker.distance);
                g.setColour (accent.withAlpha (0.8f));
                g.fillEllipse (marker.x - 6.0f, marker.y - 6.0f, 12.0f, 12.0f);
                colour = juce::Colours::lightgrey;
            }

            g.setColour (colour);
            g.strokePath (path, juce::PathStrokeType (3.0f));

            // The curve is stroked before these lines close it into an area; stroked afterwards,
            // the outline would include the base and both sides.
            path.lineTo (end.x, drawingHeight + dotHalf);
            path.lineTo (start.x, drawingHeight + dotHalf);
            path.closeSubPath();
            g.setGradientFill (juce::ColourGradient (accent.withAlpha (0.6f), 0.0f, 0.0f,
                                                     accent.withAlpha (0.1f), 0.0f, height, false));
            g.fillPath (path);
        }
    }

    const auto colourA = envelopePointColourOf (*this);
    const auto colourB = accent;
    const bool loopShown = envelope.sustainOn.load();
    const bool holding = envelope.sustaining.load();
    const int loopStart = envelope.getLoopStart();
    const int loopEnd = envelope.getLoopEnd();

    // Going from last to first leaves the earlier point on top where dots overlap. If both loop
    // ends are the same point, the start square covers the end square.
    for (int i = n; --i >= 0;)
    {
        const juce::Rectangle<float> dot (geometry.getPointX (i), geometry.getPointY (i), dotSize, dotSize);

        if (loopShown && i == loopEnd)
        {
            g.setColour (holding ? colourA : colourB);
            g.fillRect (dot);
        }
        else
        {
            g.setColour (i == activePoint ? colourB : colourA);
            g.fillEllipse (dot);
        }

        if (loopShown && i == loopStart)
        {
            g.setColour (holding || i == activePoint ? colourB : colourA);
            g.fillRect (dot);
        }
    }
}

//==============================================================================
void MultiStageEnvelopeDisplay::updatePlayMarker()
{
    // The marker is not part of the cached grid, so a plain repaint is enough and the grid is not
    // drawn again.
    if (playMarker.update (envelope.currentStage.load(), envelope.playheadPosition.load(), geometry.pixelsPerUnit,
                           envelope.sustaining.load()))
        repaint();
}

//==============================================================================
void MultiStageEnvelopeDisplay::pointerMoved (int x, int y)
{
    const int segment = geometry.getSegmentAt ((float) x);
    const int point = geometry.getPointAt ((float) x, (float) y);

    if (segment != hoverSegment || point != activePoint)
    {
        hoverSegment = segment;
        activePoint = point;
        refresh();
    }
}

void MultiStageEnvelopeDisplay::pointerExited()
{
    hoverSegment = -1;
    refresh();
}

int MultiStageEnvelopeDisplay::pointerPressed (int x, int y, bool leftButton, bool rightButton, int clickCount)
{
    if (simpleMode)
    {
        clickCount = 1;
        rightButton = false;
    }

    const float fx = (float) x, fy = (float) y;
    int menuPoint = -1;

    if (clickCount == 2 && leftButton)
    {
        const int n = envelope.getNumPoints();
        // A click in segment 1, between points 1 and 2, gives index 2. The level runs from the top
        // down: at a drawing height of 200, y = 50 gives 1 - 0.25 = 0.75, and clicks below the
        // drawing area are held at 0.
        const int index = geometry.getSegmentAt (fx) + 1;
        const float duration = geometry.getStageTimeAt (index, fx);

        // A double click on or just left of a point would give the new point a negative
        // duration, which no player can play: such clicks insert nothing.
        if (n < EnvelopeStages::maxPoints && duration >= 0.0f && drawingHeight > 0.0f)
            envelope.insertPoint (index, duration, juce::jlimit (0.0f, 1.0f, 1.0f - fy / drawingHeight));
    }
    else if (rightButton)
    {
        menuPoint = geometry.getPointAt (fx, fy);
    }
    else if (leftButton)
    {
        activePoint = geometry.getPointAt (fx, fy);

        hoverSegment = geometry.getSegmentAt (fx);

        if (activePoint < 0 && hoverSegment + 1 < envelope.getNumPoints())
        {
            const float y0 = geometry.getPointY (hoverSegment), y1 = geometry.getPointY (hoverSegment + 1);
            // The handle is placed from the present curve, so a drag bends on from there. With y0
            // = 20, y1 = 120, a curve of 0.25 and a top margin of 2 it is 100 * 0.75 + 2 + 20 =
            // 97.
            handleY = (y1 - y0) * (1.0f - envelope.getCurve (hoverSegment)) + topMargin + y0;
        }
    }

    // Whichever point a drag from this press moves (the one pressed, or the one the pointer
    // rested on before a double click), it moves from where it is now.
    if (activePoint >= 0)
        grab.start (geometry, activePoint, fx, fy);

    lastMouseY = fy;
    refresh();
    return menuPoint;
}

void MultiStageEnvelopeDisplay::pointerDragged (int x, int y)
{
    const int n = envelope.getNumPoints();
    const float fy = (float) y;

    if (juce::isPositiveAndBelow (activePoint, n))
    {
        const int i = activePoint;
        beginPointDrag (i);

        // The point follows the pointer's travel since the press, not the pointer itself: the
        // press can land anywhere on the dot, whose corner is the point's position.
        if (i != 0 && geometry.pixelsPerUnit > 0.0f)
        {
            float duration = grab.durationAt (geometry, (float) x);

            if (snapToGrid)
            {
                // The position is snapped, not the duration. With the previous point at 0.28 and a
                // duration of 0.5, 0.78 * 16 = 12.48 rounds to 12, which is 0.75, so the duration
                // becomes 0.47. A duration of 0 would round to 0.25 and give -0.03, which the
                // limit below turns into 0.
                const float previous = geometry.getPointPosition (i - 1);
                duration = std::round ((previous + duration) * 16.0f) / 16.0f - previous;
            }

            envelope.setTime (i, juce::jmax (0.0f, duration));
            notifyEnvelope();
            valueLabel.setVisible (true);
        }

        // Points 1, 2 and the last one move in time alone; a drag leaves their level as it is.
        if (i != 1 && i != 2 && i != n - 1 && drawingHeight > 0.0f)
        {
            envelope.setAmp (i, grab.levelAt (geometry, fy));
            notifyEnvelope();
            lastMouseY = juce::jlimit (0.0f, drawingHeight, fy);
        }

        // The values are read back from the model, so listeners get what was stored rather than
        // the pointer's position.
        notifyPointDragged (i, envelope.getTime (i), envelope.getAmp (i));

        // After the listeners: a knob tied to the point may have kept it within its range.
        if (valueLabel.isVisible())
            valueLabel.setText (geometry.getTimeLabel (i), juce::dontSendNotification);

        refresh();
    }
    else if (activePoint < 0 && hoverSegment >= 0 && hoverSegment + 1 < n)
    {
        // The handle moves by the pointer's travel since the last event. Both it and lastMouseY
        // are held to the drawing area, so travel outside is not stored up: with the area ending
        // at 202, a pointer that went down to 260 moves the handle again once it is back above
        // 202.
        handleY = juce::jlimit (topMargin, topMargin + drawingHeight, handleY + fy - lastMouseY);
        geometry.setCurveFromY (hoverSegment, handleY);
        lastMouseY = juce::jlimit (topMargin, topMargin + drawingHeight, fy);
        refresh();
    }
}

//==============================================================================
juce::PopupMenu MultiStageEnvelopeDisplay::buildPointMenu (int) const
{
    juce::PopupMenu menu;
    // A shape keeps at least one segment: the players and the editors read two points.
    menu.addItem (deletePointItem, "Delete Point", envelope.getNumPoints() > EnvelopeStages::minPoints);
    menu.addItem (setLoopStartItem, "Set as Loop start");
    menu.addItem (setLoopEndItem, "Set as Loop end");
    return menu;
}

void MultiStageEnvelopeDisplay::applyPointMenuChoice (int index, int itemId)
{
    const int n = envelope.getNumPoints();

    // The menu answers later, and the shape may have lost points by then, so the index is checked
    // again.
    if (! juce::isPositiveAndBelow (index, n))
        return;

    switch (itemId)
    {
        case deletePointItem:
            if (n > EnvelopeStages::minPoints)
            {
                envelope.removePoint (index);
                // The model shifts the loop indices but can leave them past the new last point.
                envelope.loopStart = envelope.getLoopStart();
                envelope.loopEnd = envelope.getLoopEnd();
                // Both indices refer to the numbering before the removal and could now name other
                // points or none.
                activePoint = -1;
                hoverSegment = -1;
                notifyEnvelope();
            }
            break;

        case setLoopStartItem:
            envelope.loopStart = juce::jmax (index, 0);
            notifyEnvelope();
            break;

        case setLoopEndItem:
            // The loop end is kept at 1 or above: choosing point 0 sets it to 1.
            envelope.loopEnd = juce::jmax (index, 1);
            notifyEnvelope();
            break;

        default:
            return;
    }

    refresh();
}

//==============================================================================
void MultiStageEnvelopeDisplay::mouseDown (const juce::MouseEvent& e)
{
    const int point = pointerPressed (e.x, e.y, e.mods.isLeftButtonDown(), e.mods.isRightButtonDown(),
                                      e.getNumberOfClicks());
    if (point < 0)
        return;

    // The call returns before a choice is made. The display may be deleted while the menu is open,
    // so the callback holds a SafePointer and a copy of the point index.
    buildPointMenu (point).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                                          [safe = juce::Component::SafePointer<MultiStageEnvelopeDisplay> (this), point] (int result)
                                          {
                                              if (safe != nullptr)
                                                  safe->applyPointMenuChoice (point, result);
                                          });
}

} // namespace calvet
