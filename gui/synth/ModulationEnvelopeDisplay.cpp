/*
 * Draws a modulation envelope as filled curve segments over a beat grid and edits its points in
 * place with the pointer. The span, scroll and tempo setters and resized() keep the display's own
 * fields and the geometry's copies equal, because drawing and hit tests convert between time and
 * pixels through the geometry. A press chooses what a drag will change, a point (activePoint) or
 * the curve of a segment (hoverSegment), and stores the starting positions that pointerDragged()
 * continues from. Point menu choices arrive later and are checked again against the envelope
 * before they are applied.
 */
#include "gui/synth/ModulationEnvelopeDisplay.h"
#include "gui/synth/SynthColours.h"

#include <cmath>

namespace calvet
{

ModulationEnvelopeDisplay::ModulationEnvelopeDisplay()
    : EnvelopeDisplayBase (100, 24.0f)
{
    geometry.tempoSync = true;
    // The geometry needs the starting span too, since setVisibleSpan() may not have been called
    // before the first layout.
    geometry.visibleSpan = visibleSpan;
}

ModulationEnvelopeDisplay::~ModulationEnvelopeDisplay() = default;

void ModulationEnvelopeDisplay::notifyEnvelope()
{
    // Without an envelope there is nobody to tell, so callers need no check of their own.
    if (auto* env = getEnvelope())
        env->sendChangeMessage();
}

void ModulationEnvelopeDisplay::setVisibleSpan (float bars)
{
    // Written as a negated comparison so that NaN is refused as well: NaN > 0 is false. Infinity
    // passes that test and is caught by isfinite. A refused span leaves the old one in place.
    if (! (bars > 0.0f) || ! std::isfinite (bars))
        return;

    visibleSpan = bars;
    geometry.visibleSpan = bars;
    // The scale depends on the span, so it is worked out again after the new span is stored and
    // before the repaint uses it.
    geometry.updatePixelsPerUnit();
    repaint();
}

void ModulationEnvelopeDisplay::setScrollOffset (float offset)
{
    scrollOffset = offset;
    geometry.scrollOffset = offset;
    repaint();
}

void ModulationEnvelopeDisplay::setTempo (double newBpm, int newNumerator, int newDenominator)
{
    bpm = (float) newBpm;
    // At least 1, because drawGrid() takes a remainder by the numerator and a zero would be an
    // integer division by zero.
    numerator = juce::jmax (1, newNumerator);
    denominator = juce::jmax (1, newDenominator);
    geometry.gridDenominator = denominator;
    geometry.bpm = bpm;
    geometry.numerator = (float) numerator;
    geometry.updatePixelsPerUnit();
    repaint();
}

void ModulationEnvelopeDisplay::resized()
{
    const int w = getWidth(), h = getHeight();
    drawingWidth = (float) w - leftMargin;
    // The margin is taken off at top and bottom: a component 208 pixels high leaves a drawing
    // height of 200.
    drawingHeight = (float) h - 2.0f * topMargin;
    geometry.width = (float) w;
    geometry.leftMargin = leftMargin;
    geometry.topMargin = topMargin;
    geometry.drawingHeight = drawingHeight;
    // Comes after the new width and margins are stored, so that the scale is not computed from the
    // old size.
    geometry.updatePixelsPerUnit();
    valueLabel.setBounds (w - 100, 4, 100, 30);
}

//==============================================================================
void ModulationEnvelopeDisplay::drawGrid (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    // Calls drawOne with the index and x of each line in view, where cells is the number of cells
    // that fill the width. With a width of 800, 8 cells and a scroll offset of 250, a cell is 100
    // wide and first is 2, so k runs from 2 to 10 and x from -35 to 765. The extra cell covers the
    // part that a partly scrolled first cell leaves free at the right.
    auto verticalLines = [&] (float cells, auto drawOne)
    {
        // Either value at zero would lead to a division by zero below.
        if (! (cells > 0.0f) || ! (w > 0.0f))
            return;

        const float cell = w / cells;
        const int first = (int) (scrollOffset / cell);

        for (int k = first; (float) k < (float) first + cells + 1.0f; ++k)
            drawOne (k, (float) k * cell + leftMargin - scrollOffset);
    };

    // The fine lines go first so that the brighter beat lines cover them where both fall on the
    // same x. Four divisions, four beats and a span of 2 give 32 cells.
    verticalLines ((float) (gridDivisions * numerator) * visibleSpan, [&] (int, float x)
    {
        g.setColour (juce::Colours::grey.withAlpha (0.6f));
        g.fillRect (juce::Rectangle<float> (x, 0.0f, 1.0f, h));
    });

    const auto levelColour = [this] (int j)
    {
        return j == 2 && polarity == EnvelopeStages::bipolar ? juce::Colours::lightgrey.withAlpha (0.8f)
                                                               : juce::Colours::grey.withAlpha (0.6f);
    };

    for (int j = 0; j < 4; ++j)
    {
        g.setColour (levelColour (j));
        g.fillRect (juce::Rectangle<float> (leftMargin, (float) j * h / 4.0f, w, 1.0f));
    }
    // The bottom edge is drawn apart from the loop: a fifth line at 4 * h / 4 would lie just below
    // the component. It keeps the colour set for the last line.
    g.fillRect (juce::Rectangle<float> (4.0f, h - 1.0f, w, 1.0f));

    const auto accent = accentColourOf (*this);
    g.setFont (16.0f);
    verticalLines ((float) numerator * visibleSpan, [&] (int k, float x)
    {
        // The first beat of a bar takes the accent colour. The number counts beats on across bars:
        // with a numerator of 4, k = 4 is an accented line labelled 5, not 1.
        g.setColour (k % numerator == 0 ? accent.withAlpha (0.8f) : juce::Colours::lightgrey.withAlpha (0.8f));
        g.fillRect (juce::Rectangle<float> (x, 0.0f, 1.0f, h));
        g.drawText (juce::String (k + 1), juce::Rectangle<float> (x + 4.0f, h - 20.0f, 30.0f, 20.0f),
                    juce::Justification::centred);
    });
}

void ModulationEnvelopeDisplay::drawScale (juce::Graphics& g)
{
    // Each label's box starts at the y of its grid line, so the text stands just below the line it
    // names. A height of 200 gives steps of 50.
    const int q = getHeight() / 4;
    g.setColour (juce::Colours::lightgrey.withAlpha (0.8f));
    g.setFont (16.0f);

    auto label = [&] (const char* text, int y)
    {
        g.drawText (text, juce::Rectangle<int> (16, y, 40, 20), juce::Justification::centred);
    };

    if (polarity == EnvelopeStages::negative)
    {
        label ("-25", q); label ("-50", 2 * q); label ("-75", 3 * q); label ("-100", 4 * q);
    }
    else if (polarity == EnvelopeStages::bipolar)
    {
        label ("100", 0); label ("50", q); label ("0", 2 * q); label ("-50", 3 * q); label ("-100", 4 * q);
    }
    else
    {
        label ("100", 0); label ("75", q); label ("50", 2 * q); label ("25", 3 * q);
    }
}

void ModulationEnvelopeDisplay::drawPoints (juce::Graphics& g, juce::Colour accent)
{
    // Used without a null check: paint() returns before this call when there is no envelope.
    auto* env = getEnvelope();
    const int n = env->getNumPoints();
    const float h = (float) getHeight();
    const auto colourA = envelopePointColourOf (*this);
    const auto colourB = accent;
    // The flags are loaded once, before the loop, so that every point in this pass is drawn from
    // the same values even if they change meanwhile.
    const bool holding = env->sustaining.load();
    const bool sustainHold = env->holdAtLoopEnd.load();
    const bool loopOn = env->sustainOn.load();
    const bool releaseJump = env->releaseEnabled.load();
    const int loopStart = env->getLoopStart(), loopEnd = env->getLoopEnd();

    g.setFont (20.0f);

    // Runs from the last point to the first, so where dots overlap the one with the lower index
    // ends up on top.
    for (int i = n; --i >= 0;)
    {
        const float px = geometry.getPointX (i), py = geometry.getPointY (i);
        // px is the centre of the dot but py is its top edge. That is why paint() adds dotHalf to
        // y to run the curve through the dot's middle.
        const juce::Rectangle<float> dot (px - dotHalf, py, dotSize, dotSize);
        const int textX = (int) px;

        auto marker = [&]
        {
            // Markers keep one colour: the accent, like the values they mark.
            g.setColour (colourB);
            g.drawRect (juce::Rectangle<float> (px, 0.0f, 2.0f, h), 1.0f);
            g.fillRect (dot);
        };

        // Holding at the loop end takes precedence over looping: with both flags on, the point is
        // labelled as the sustain point and not as the loop end.
        if (sustainHold && i == loopEnd)
        {
            marker();
            g.drawText ("Release", juce::Rectangle<int> (textX, 8, 80, 24), juce::Justification::centred);
            g.drawText ("Sustain", juce::Rectangle<int> (textX, (int) h - 36, 120, 24), juce::Justification::centred);
        }
        else if (loopOn && loopEnd >= 0 && i == loopEnd)
        {
            marker();
            if (releaseJump)
                g.drawText ("Release", juce::Rectangle<int> (textX, 8, 120, 24), juce::Justification::centred);
            g.drawText ("Loop End", juce::Rectangle<int> (textX, (int) h - 30, 120, 24), juce::Justification::centred);
        }
        else
        {
            g.setColour (i == activePoint ? colourB : colourA);
            g.fillEllipse (dot);
        }

        // A separate test, not another else branch, because the loop start can also be the loop
        // end or an ordinary dot. Its square is then painted over what was drawn above.
        if (loopOn && i == loopStart)
        {
            // The condition groups as (holding || i == activePoint): the marker takes the accent
            // while the envelope sustains or while its point is active.
            g.setColour (holding || i == activePoint ? colourB : colourA);
            g.drawRect (juce::Rectangle<float> (px, 0.0f, 2.0f, h), 1.0f);
            g.fillRect (dot);
            g.drawText ("Loop Start", juce::Rectangle<int> (textX, 8, 120, 24), juce::Justification::centred);
        }
    }
}

void ModulationEnvelopeDisplay::paint (juce::Graphics& g)
{
    // The grid does not depend on the envelope, so it is drawn even when none is set.
    if (! simpleMode)
        drawGrid (g);

    auto* env = getEnvelope();
    if (env == nullptr)
        return;

    const auto accent = accentColourOf (*this);
    const int n = env->getNumPoints();
    const float h = (float) getHeight();
    // The level the fill reaches down or up to: the top edge for negative envelopes, the middle
    // for bipolar ones, otherwise the bottom.
    const float baseline = polarity == EnvelopeStages::negative ? 0.0f
                         : polarity == EnvelopeStages::bipolar  ? (drawingHeight + dotHalf) / 2.0f
                                                                 : drawingHeight + dotHalf;

    // Segment i joins points i and i + 1, so n points give n - 1 segments, and none at all when n
    // is 0 or 1.
    for (int i = 0; i + 1 < n; ++i)
    {
        const juce::Point<float> start (geometry.getPointX (i), geometry.getPointY (i) + dotHalf);
        const juce::Point<float> end (geometry.getPointX (i + 1), geometry.getPointY (i + 1) + dotHalf);
        auto path = makeEnvelopeSegmentPath (start, end, env->getCurveType (i), env->getCurve (i));
        auto colour = i == hoverSegment ? juce::Colours::lightgrey : accent.withAlpha (0.9f);

        if (i == playMarker.stage)
        {
            // The marker is placed by its distance along the path, so this has to happen while the
            // path is still the bare curve, before the baseline edges are added.
            const auto m = path.getPointAlongPath (playMarker.distance);
            g.setColour (accent.withAlpha (0.8f));
            g.fillEllipse (m.x - 7.0f, m.y - 7.0f, 14.0f, 14.0f);
            colour = juce::Colours::lightgrey;
        }

        g.setColour (colour);
        g.strokePath (path, juce::PathStrokeType (3.0f));

        // Only now is the curve closed down to the baseline. Stroking after this step would
        // outline the sides of the fill as well.
        path.lineTo (end.x, baseline);
        path.lineTo (start.x, baseline);
        path.closeSubPath();
        // The gradient spans the whole component height rather than the segment's, so neighbouring
        // fills meet with the same shade at the same y.
        g.setGradientFill (juce::ColourGradient (accent.withAlpha (0.6f), 0.0f, 0.0f, accent.withAlpha (0.1f), 0.0f, h, false));
        g.fillPath (path);
    }

    drawScale (g);
    drawPoints (g, accent);
}

//==============================================================================
void ModulationEnvelopeDisplay::animationTick()
{
    // Nothing is updated while hidden. The first tick after the display is shown again reads the
    // current stage and position afresh.
    if (isShowing())
        updatePlayMarker();
}

void ModulationEnvelopeDisplay::updatePlayMarker()
{
    auto* env = getEnvelope();
    if (env == nullptr)
        return;

    // update() returns whether the marker needs drawing again, which saves a repaint on ticks
    // where it does not.
    if (playMarker.update (env->currentStage.load(), env->playheadPosition.load(), geometry.pixelsPerUnit,
                           env->sustaining.load()))
        repaint();
}

//==============================================================================
void ModulationEnvelopeDisplay::pointerMoved (int x, int y)
{
    if (getEnvelope() == nullptr)
        return;

    const int segment = geometry.getSegmentAt ((float) x);

    // A move into another segment only changes the segment highlight. The point under the pointer
    // is looked up on the next move that stays within the segment.
    if (segment != hoverSegment)
    {
        hoverSegment = segment;
        repaint();
    }
    else
    {
        const int point = geometry.getPointAt ((float) x, (float) y);
        if (point != activePoint)
        {
            activePoint = point;
            repaint();
        }
    }
}

void ModulationEnvelopeDisplay::pointerExited()
{
    // Only the segment highlight is dropped; activePoint keeps its value.
    hoverSegment = -1;
    repaint();
}

int ModulationEnvelopeDisplay::pointerPressed (int x, int y, bool leftButton, bool rightButton, int clickCount)
{
    auto* env = getEnvelope();
    if (env == nullptr)
        return -1;

    // Simple mode turns a double click into a single one and ignores the right button, so points
    // can be moved and curves bent, but none inserted and no menu asked for.
    if (simpleMode)
    {
        clickCount = 1;
        rightButton = false;
    }

    const float fx = (float) x, fy = (float) y;
    const int hitPoint = geometry.getPointAt (fx, fy);
    int menuPoint = -1;

    if (clickCount == 2 && leftButton && hitPoint < 0)
    {
        const int n = env->getNumPoints();
        // The new point ends the left half of the clicked segment. A double click in segment 1,
        // between points 1 and 2, inserts point 2, and the old point 2 becomes point 3.
        const int i = geometry.getSegmentAt (fx) + 1;
        const float duration = geometry.getStageTimeAt (i, fx);

        // A click left of the previous point (within its hit margin, or snapped back past it)
        // would give a negative duration: such clicks insert nothing.
        if (n < EnvelopeStages::maxPoints && duration >= 0.0f && drawingHeight > 0.0f)
        {
            const bool hasNext = i < n;
            // Read before the insertion, which shifts the indices and lengths this position is
            // computed from.
            const float xNext = hasNext ? geometry.getPointX (i) : 0.0f;
            // The level runs from 1 at the top to 0 at the bottom: with a drawing height of 200, a
            // click at y = 50 gives 0.75.
            env->insertPoint (i, duration, juce::jlimit (0.0f, 1.0f, 1.0f - fy / drawingHeight));

            if (hasNext)
            {
                // The following points keep their places on the time axis.
                env->setTime (i + 1, juce::jmax (0.0f, geometry.getStageTimeAt (i + 1, xNext)));
                notifyEnvelope();
            }
        }
    }
    else if (rightButton && hitPoint >= 0)
    {
        menuPoint = hitPoint;
    }
    else if (leftButton)
    {
        activePoint = hitPoint;

        hoverSegment = geometry.getSegmentAt (fx);

        if (activePoint < 0 && hoverSegment + 1 < env->getNumPoints())
        {
            const float y0 = geometry.getPointY (hoverSegment), y1 = geometry.getPointY (hoverSegment + 1);
            // Turns the stored curve back into a handle height, so a drag continues from the
            // present shape instead of jumping. With y0 = 20, y1 = 100 and a curve of 0.25, this
            // is 80 * 0.75 + 4 + 20 = 84.
            handleY = (y1 - y0) * (1.0f - env->getCurve (hoverSegment)) + topMargin + y0;
        }
    }

    // Whichever point a drag from this press moves (the one pressed, or the one the pointer
    // rested on before a double click), it moves from where it is now.
    if (activePoint >= 0)
        grab.start (geometry, activePoint, fx, fy);

    lastMouseX = fx - scrollOffset;
    lastMouseY = fy;
    repaint();
    return menuPoint;
}

void ModulationEnvelopeDisplay::pointerDragged (int x, int y)
{
    auto* env = getEnvelope();
    if (env == nullptr)
        return;

    const int n = env->getNumPoints();
    const float fx = (float) x, fy = (float) y;

    // The index is tested against the present count, since the envelope may have lost points after
    // the press.
    if (juce::isPositiveAndBelow (activePoint, n))
    {
        const int i = activePoint;
        beginPointDrag (i);
        // Both flags are taken before the last positions are overwritten below. They decide only
        // which value the label shows, not whether the point moves.
        const bool movedX = std::abs (fx - lastMouseX) >= 1.0f;
        const bool movedY = std::abs (fy - lastMouseY) >= 1.0f;

        // The point follows the pointer's travel since the press, not the pointer itself, in
        // both directions: the press can land anywhere on the dot.
        if (i != 0)
        {
            float duration = grab.durationAt (geometry, fx);

            // The grid snaps where the point goes, never before the previous point; snapping
            // can round back past it, and a duration is never negative.
            if (geometry.snapToGrid)
                duration = geometry.getStageTimeAt (i, geometry.getPointX (i - 1)
                                                           + juce::jmax (0.0f, duration) * geometry.pixelsPerUnit);

            // The clamp also serves drags without snapping: a point pulled left past its
            // predecessor stops there with a duration of 0.
            env->setTime (i, juce::jmax (0.0f, duration));
            notifyEnvelope();
            lastMouseX = fx;
        }

        // Unlike the time, the level can be changed for the first point too.
        env->setAmp (i, grab.levelAt (geometry, fy));
        notifyEnvelope();
        lastMouseY = juce::jlimit (0.0f, drawingHeight, fy);

        if (movedX && i != 0)
        {
            valueLabel.setText (geometry.getTimeLabel (i), juce::dontSendNotification);
            valueLabel.setVisible (true);
        }
        // Comes after the time label, so when the pointer moved both ways the level is what stays
        // visible. A level of 0.5 reads 50.000%.
        if (movedY)
        {
            valueLabel.setText (juce::String (env->getAmp (i) * 100.0f, 3) + "%", juce::dontSendNotification);
            valueLabel.setVisible (true);
        }

        // Reports the values read back from the envelope, while the next call passes on the raw
        // pointer position.
        notifyPointDragged (i, env->getTime (i), env->getAmp (i));
        notifyPointDraggedTo (i, x, y);

        repaint();
    }
    else if (activePoint < 0 && hoverSegment >= 0 && hoverSegment + 1 < n)
    {
        handleY = juce::jlimit (topMargin, topMargin + drawingHeight, handleY + fy - lastMouseY);
        geometry.setCurveFromY (hoverSegment, handleY);
        // Limited to the drawing area, so the handle turns back only once the pointer is inside
        // again. With an area from 4 to 204, a pointer at 230 stores 204; going back to 210 gives
        // no upward step, and going on to 190 gives -14.
        lastMouseY = juce::jlimit (topMargin, topMargin + drawingHeight, fy);
        repaint();
    }
}

//==============================================================================
juce::PopupMenu ModulationEnvelopeDisplay::buildPointMenu (int index) const
{
    juce::PopupMenu menu;
    auto* env = getEnvelope();

    if (env == nullptr || ! juce::isPositiveAndBelow (index, env->getNumPoints()))
        return menu;

    // A shape keeps at least one segment: the players read two points.
    const bool canDelete = index > 0 && env->getNumPoints() > EnvelopeStages::minPoints;

    switch (modeCopy)
    {
        // The first point can never be deleted, so in this mode its menu stays empty and
        // mouseDown() shows none.
        case EnvelopeStages::oneShot:
            if (index > 0)
                menu.addItem (deletePointItem, "Delete Point", canDelete);
            break;

        case EnvelopeStages::sustain:
            if (index > 0)
                menu.addItem (deletePointItem, "Delete Point", canDelete);
            // This item has the same ID as the loop start item. applyPointMenuChoice() tells them
            // apart by modeCopy.
            menu.addItem (setSustainPointItem, "Set as Sustain/Release Point");
            break;

        default:
            if (index > 0)
                menu.addItem (deletePointItem, "Delete Point", canDelete);
            menu.addItem (setLoopStartItem, "Set as Loop start");
            menu.addItem (setLoopEndItem, "Set as Loop end");
            break;
    }

    return menu;
}

void ModulationEnvelopeDisplay::applyPointMenuChoice (int index, int itemId)
{
    auto* env = getEnvelope();

    if (env == nullptr || ! juce::isPositiveAndBelow (index, env->getNumPoints()))
        return;

    if (itemId == deletePointItem)
    {
        // Checked again although the menu disables the item, because points may have gone while
        // the menu was open.
        if (index == 0 || env->getNumPoints() <= EnvelopeStages::minPoints)
            return;

        env->removePoint (index);
        env->loopStart = env->getLoopStart();
        env->loopEnd = env->getLoopEnd();
        // The indices after the removed point have shifted, so the old selection and highlight
        // could name the wrong ones.
        activePoint = hoverSegment = -1;
        notifyEnvelope();
    }
    else if (modeCopy == EnvelopeStages::sustain && itemId == setSustainPointItem)
    {
        // The first point cannot be the sustain point; choosing it selects point 1, so a segment
        // always leads up to the held point.
        env->loopEnd = index == 0 ? 1 : index;
        notifyEnvelope();
    }
    else if (modeCopy == EnvelopeStages::loop || modeCopy == EnvelopeStages::loopRelease)
    {
        if (itemId == setLoopStartItem)
            env->loopStart = juce::jmax (index, 0);
        else if (itemId == setLoopEndItem)
            env->loopEnd = index == 0 ? 1 : index;
        else
            return;

        notifyEnvelope();
    }

    repaint();
}

//==============================================================================
void ModulationEnvelopeDisplay::mouseDown (const juce::MouseEvent& e)
{
    const int point = pointerPressed (e.x, e.y, e.mods.isLeftButtonDown(), e.mods.isRightButtonDown(),
                                      e.getNumberOfClicks());
    // The press has already been handled in full here; only a right click on a point goes on to a
    // menu.
    if (point < 0)
        return;

    auto menu = buildPointMenu (point);
    if (menu.getNumItems() == 0)
        return;

    menu.setLookAndFeel (&getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                        [safe = juce::Component::SafePointer<ModulationEnvelopeDisplay> (this), point] (int result)
                        {
                            // The menu answers after this function has returned, and the display
                            // may be deleted by then.
                            if (safe != nullptr)
                                safe->applyPointMenuChoice (point, result);
                        });
}

} // namespace calvet
