/*
 * Draws the summed response of the bands as a filled curve over a grid, with the numbered handles
 * on top, and turns mouse presses on a handle into listener calls. The curve is computed from the
 * bands, while hit tests and painting use the handle rectangles; nothing here keeps the two in
 * step, so the owner must set both. A press picks the band and stores the grab offset, each drag
 * reports a new centre, and the release ends it. A drag moves no handle by itself: the owner does
 * that when it hears of the move.
 */
#include "gui/effects/EQDisplay.h"
#include "gui/frame/CalvetDefaultLookAndFeel.h"
#include <utility>

EQDisplay::EQDisplay() = default;

void EQDisplay::addListener (Listener* l)
{
    if (l != nullptr)
        listeners.addIfNotAlreadyThere (l);
}

void EQDisplay::removeListener (Listener* l)
{
    listeners.removeFirstMatchingValue (l);
}

// Tests the handle's square, not its circle, and leaves out the right and bottom edges. Where
// handles overlap, the lowest band number wins.
int EQDisplay::bandAt (int x, int y) const noexcept
{
    for (int b = 0; b < numBands; ++b)
    {
        const auto& r = handles[b];
        if ((float) x >= r.getX() && (float) x < r.getRight() && (float) y >= r.getY() && (float) y < r.getBottom())
            return b;
    }
    return -1;
}

juce::Rectangle<int> EQDisplay::getHandleBounds (int band) const noexcept
{
    if (! juce::isPositiveAndBelow (band, numBands))
        return {};
    const auto& r = handles[band];
    return { juce::roundToInt (r.getX()), juce::roundToInt (r.getY()), juce::roundToInt (r.getWidth()), juce::roundToInt (r.getHeight()) };
}

// Not limited to the display. At a height of 240, +12 dB gives 0, +6 dB gives 60, 0 dB gives 120
// and -18 dB gives 300, below the bottom edge.
float EQDisplay::yForDb (double dB, float height) noexcept
{
    return (float) ((0.5 - dB / (2.0 * EQResponse::rangeDb)) * height);
}

// Each band turns the accent's hue by a further quarter circle, so four bands get four evenly
// spaced hues and band 0 keeps the accent's own. Hovering changes only the brightness.
juce::Colour EQDisplay::bandColour (juce::Colour accent, int band, bool hover)
{
    return accent.brighter (hover ? 0.5f : 0.2f).withRotatedHue (0.25f * (float) band);
}

// Sends every handle back to the left edge at mid-height, so the owner has to place them again
// after each change of size.
void EQDisplay::resized()
{
    for (auto& h : handles)
        h = { 0.0f, (float) (getHeight() / 2), handleSize, handleSize };
}

// Builds a closed shape, as paint() both fills and strokes it. The closing sides lie 4 or 8 pixels
// outside the display, so the 3 pixel stroke along them is not seen.
juce::Path EQDisplay::createCurvePath() const
{
    juce::Path path;
    const int w = getWidth();
    const float h = (float) getHeight();
    path.startNewSubPath (-4.0f, h / 2.0f);
    if (w > 1)
    {
        const auto curve = EQResponse::curveDb (bands, sampleRate, w);
        // A filter's steep slope can lie far below -12 dB. The limits let the line leave the
        // display but keep its points close to the edge.
        for (int i = 0; i < w; ++i)
            path.lineTo ((float) i, juce::jlimit (-4.0f, h + 8.0f, yForDb (curve[i], h)));
    }
    path.lineTo ((float) w + 8.0f, h + 8.0f);
    path.lineTo (-4.0f, h + 8.0f);
    path.closeSubPath();
    return path;
}

void EQDisplay::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const auto accent = findColour (calvet::CalvetDefaultLookAndFeel::accentColourId);

    g.setColour (accent.withAlpha ((juce::uint8) 102));
    const int s = h / 6;
    for (int j = 1; j <= 5; ++j)
        g.fillRect (0, j * s, w, 1);
    // Uses the same axis as the curve, so a line and the curve's value at that frequency share a
    // column: 1000 Hz falls at about 0.535, or column 321 of 600.
    for (double f : { 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0 })
        g.fillRect ((int) (EQResponse::proportionOfHz (f) * w), 0, 1, h);

    g.setColour (accent.contrasting (0.2f));
    g.drawRect (0, 0, w, h, 2);

    const auto curve = createCurvePath();
    g.setGradientFill (juce::ColourGradient (accent.withAlpha ((juce::uint8) 102), 0.0f, 0.0f,
                                             accent.withAlpha ((juce::uint8) 10), 0.0f, (float) h, false));
    g.fillPath (curve);
    g.setColour (accent);
    g.strokePath (curve, juce::PathStrokeType (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    for (const auto& r : handles)
    {
        g.setColour (juce::Colours::black.brighter (0.1f));
        // The disc is inset by 6 pixels on each side to sit within the ring. The lower limit keeps
        // its size from going negative for a handle under 12 pixels.
        g.fillEllipse (r.getX() + 6.0f, r.getY() + 6.0f, juce::jmax (r.getWidth() - 12.0f, 0.0f), juce::jmax (r.getHeight() - 12.0f, 0.0f));
    }
    for (int b = 0; b < numBands; ++b)
    {
        g.setColour (bandColour (accent, b, hovered[b]));
        g.drawEllipse (hovered[b] ? handles[b].expanded (3.0f) : handles[b], 4.0f);
    }

    g.setColour (juce::Colours::white);
    g.setFont (20.0f);
    for (int b = 0; b < numBands; ++b)
        g.drawText (juce::String (b + 1), handles[b], juce::Justification::centred);
}

void EQDisplay::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.getEventRelativeTo (this).getPosition();
    const int band = bandAt (p.x, p.y);
    for (int b = 0; b < numBands; ++b)
        hovered[b] = b == band;
    repaint();
}

void EQDisplay::mouseExit (const juce::MouseEvent&)
{
    for (auto& h : hovered)
        h = false;
    repaint();
}

void EQDisplay::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;
    const auto p = e.getEventRelativeTo (this).getPosition();
    // A miss stores -1, which makes the following drag and release do nothing.
    draggedBand = bandAt (p.x, p.y);
    if (draggedBand < 0)
        return;

    grabOffset = e.getEventRelativeTo (this).position - handles[draggedBand].getCentre();
    callListeners ([&] (Listener& l) { l.bandPressed (draggedBand); });
}

void EQDisplay::mouseDrag (const juce::MouseEvent& e)
{
    // Waits until the mouse counts as dragged, so a plain click moves no band. The size checks
    // keep the divisions below from dividing by zero.
    if (! e.mouseWasDraggedSinceMouseDown() || draggedBand < 0 || getWidth() <= 0 || getHeight() <= 0)
        return;

    // The handle's centre keeps the offset to the pointer that the press gave it.
    const auto centre = e.getEventRelativeTo (this).position - grabOffset;
    // Only the low side is limited. On a display 600 pixels wide, a centre at 660 is reported as
    // 1.1, so listeners must cope with values above 1.
    const float x = juce::jmax (centre.x / (float) getWidth(), 0.0f);
    const float y = juce::jmax (centre.y / (float) getHeight(), 0.0f);
    callListeners ([&] (Listener& l) { l.bandMoved (draggedBand, x, y); });
    repaint();
}

void EQDisplay::mouseUp (const juce::MouseEvent&)
{
    // Cleared before the listeners are called, so they already find no drag in progress, and a
    // second mouse-up reports nothing.
    const int released = std::exchange (draggedBand, -1);
    if (released >= 0)
        callListeners ([&] (Listener& l) { l.bandReleased (released); });
}
