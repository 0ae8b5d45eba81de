/*
 * Lets the user drag a modulator handle onto a control and writes the resulting modulation matrix
 * row. A press on a component carrying a "Row" property arms the drag, moves track the cable's end
 * and make the destination under the pointer glow, and the release passes row, source and
 * destination to ModulationAssignment, which decides and applies the write. The handlers share the
 * armed and in-progress flags, so moves without an armed press do nothing. The cable is painted
 * over the children while a drag is in progress.
 */
#include "gui/frame/MainUI.h"
#include "gui/frame/CalvetDefaultLookAndFeel.h"
#include "gui/frame/ModulationAssignment.h"
#include "core/VardexAudioProcessor.h"
#include "core/ProcessingHold.h"

namespace
{

juce::Colour scaled (juce::Colour c, float factor)
{
    return juce::Colour ((juce::uint8) (int) (c.getRed() * factor), (juce::uint8) (int) (c.getGreen() * factor),
                         (juce::uint8) (int) (c.getBlue() * factor), c.getAlpha());
}

// Moves each channel about 23% of the way to 255 and keeps alpha: 0 becomes 58, while 255 stays
// 255.
juce::Colour lightened (juce::Colour c)
{
    const auto channel = [] (juce::uint8 v) { return (juce::uint8) (int) (255.0f - (255.0f - (float) v) * 0.7692308f); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}
} // namespace

void MainUI::fillModulationSources()
{
    modulationSourceIds.addArray (ModulationAssignment::sourceIds());
}

// The position in this list is the matrix destination number, so mouseDrag and mouseUp can turn a
// component ID straight into a number with indexOf.
void MainUI::fillModulationDestinations()
{
    modulationDestinationIds.addArray (ModulationAssignment::destinationIds());
}

juce::Point<int> MainUI::positionIn (const juce::MouseEvent& e, juce::Component& target)
{
    return e.getEventRelativeTo (&target).getPosition();
}

void MainUI::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent == this || e.eventComponent == nullptr)
        return;
    if (! e.eventComponent->getProperties().contains ("Row"))
        return;

    dragArmed = true;
    dragSourceIndex = ModulationAssignment::sourceIndexFor (e.eventComponent->getProperties()["Source"]);
    dragStart = positionIn (e, *this);
}

void MainUI::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragArmed)
        return;

    e.eventComponent->setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    dragInProgress = true;

    dragCurrent = positionIn (e, *this);
    // Outside the screen the last highlight stays as it is; a release there writes nothing, and
    // endDrag clears the glow.
    if (! getLocalBounds().contains (dragCurrent))
        return;

    auto* c = getComponentAt (dragCurrent);
    const int d = c == nullptr ? -1 : modulationDestinationIds.indexOf (c->getComponentID());

    // -1 is an unknown component ID or no component, and 0 is the "none" entry, so real targets
    // start at 1.
    if (d < 1)
    {
        if (highlightedTarget != nullptr)
        {
            highlightedTarget->setComponentEffect (nullptr);
            highlightedTarget->repaint();
            highlightedTarget = nullptr;
        }
    }
    else
    {
        if (highlightedTarget != nullptr && highlightedTarget != c)
        {
            highlightedTarget->setComponentEffect (nullptr);
            highlightedTarget->repaint();
        }
        // The pointer is kept so that a later move or endDrag can take the glow off again; the one
        // dragGlow object serves whichever control is the target.
        highlightedTarget = c;
        dragGlow->setGlowProperties (4.0f, findColour (calvet::CalvetDefaultLookAndFeel::accentColourId, true));
        c->setComponentEffect (dragGlow.get());
        c->repaint();
    }

    const auto cable = juce::Rectangle<int>::leftTopRightBottom (juce::jmin (dragStart.x, dragCurrent.x),
                                                                  juce::jmin (dragStart.y, dragCurrent.y),
                                                                  juce::jmax (dragStart.x, dragCurrent.x),
                                                                  juce::jmax (dragStart.y, dragCurrent.y));
    repaint (cable.getUnion (lastCableArea).expanded (200));
    lastCableArea = cable;
}

void MainUI::mouseUp (const juce::MouseEvent& e)
{
    if (dragInProgress)
    {
        e.eventComponent->setMouseCursor (juce::MouseCursor::NormalCursor);
        const auto p = positionIn (e, *this);

        if (getLocalBounds().contains (p))
        {
            if (auto* c = getComponentAt (p))
            {
                c->setComponentEffect (nullptr);
                const int d = modulationDestinationIds.indexOf (c->getComponentID());
                const int row = (int) e.eventComponent->getProperties().getWithDefault ("Row", -1);

                if (auto* matrix = state->getModulationMatrixState())
                {
                    // d may still be -1 or 0 here; decide answers such a drop with nothing.
                    const auto write = ModulationAssignment::decide (row, dragSourceIndex, d, *matrix);
                    if (write.kind != ModulationAssignment::Write::Kind::nothing)
                    {
                        // Taken only once there is something to write, and held until apply has
                        // returned.
                        const calvet::ScopedProcessingHold processingHeld (processor);
                        ModulationAssignment::apply (write, *matrix);
                    }
                }
            }
        }

        endDrag();
        // This only requests a paint. The flags are cleared below before it runs, so
        // paintOverChildren then leaves the cable out.
        repaint();
    }

    dragArmed = false;
    dragInProgress = false;
    dragSourceIndex = 0;
}

void MainUI::endDrag()
{
    if (highlightedTarget != nullptr)
    {
        highlightedTarget->setComponentEffect (nullptr);
        highlightedTarget->repaint();
        highlightedTarget = nullptr;
    }
}

void MainUI::paintOverChildren (juce::Graphics& g)
{
    // The word marks and the cable lie over the screen's own children (the children of the
    // layout table), never over a page laid over the whole screen: the About page, the
    // wavetable editor, the content-folder finder.
    for (auto* child : getChildren())
        if (child->isVisible() && ! isLayoutChild (*child))
            g.excludeClipRegion (child->getBoundsInParent());

    if (makerLogo.isValid())
        g.drawImageAt (makerLogo, 886, 49);
    if (productLogo.isValid())
        g.drawImageAt (productLogo, 865, 814);

    if (! dragInProgress)
        return;

    const auto s = dragStart.toFloat();
    const auto m = dragCurrent.toFloat();
    const float dx = m.x - s.x;
    const auto c = findColour (calvet::CalvetDefaultLookAndFeel::accentColourId, true);

    juce::Path cable;
    cable.addEllipse (s.x - 4.0f, s.y - 4.0f, 8.0f, 8.0f);
    cable.startNewSubPath (s);
    // The first control point lies 40% across and 0.6 |dx| below the start; the second coincides
    // with the end. From (100, 100) to (300, 100) it is (180, 220), and the absolute value makes
    // the cable sag downwards in either direction.
    cable.cubicTo (s.x + 0.4f * dx, s.y + 0.6f * std::abs (dx), m.x, m.y, m.x, m.y);
    cable.addEllipse (m.x - 4.0f, m.y - 4.0f, 8.0f, 8.0f);

    // The dark 8-unit stroke goes first, so the bright 3-unit stroke on top leaves a 2.5-unit dark
    // edge on both sides.
    g.setGradientFill (juce::ColourGradient (scaled (c, 0.25f), s, scaled (c, 0.5f), m, true));
    g.strokePath (cable, juce::PathStrokeType (8.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.setGradientFill (juce::ColourGradient (c, s, lightened (c), m, true));
    g.strokePath (cable, juce::PathStrokeType (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
