/*
 * Carries the shared machinery of the envelope editors: mouse callbacks go to the pointer
 * functions, and drag steps go out to the listeners. A drag begins when a display marks its point
 * and ends once, on release or destruction.
 */
#include "gui/synth/EnvelopeDisplayBase.h"

namespace calvet
{

EnvelopeDisplayBase::EnvelopeDisplayBase (int timerIntervalMs, float valueLabelFontHeight)
{
    valueLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    valueLabel.setFont (juce::Font (valueLabelFontHeight));
    valueLabel.setInterceptsMouseClicks (false, false);
    addChildComponent (valueLabel);

    // The first tick comes from the message loop, after the derived display that implements
    // animationTick() has been built.
    startTimer (timerIntervalMs);
}

EnvelopeDisplayBase::~EnvelopeDisplayBase()
{
    stopTimer();
    // The derived display is already destroyed here, so listeners still registered must be alive
    // and should use only the point index.
    endPointDrag();
}

void EnvelopeDisplayBase::addListener (Listener* l)
{
    if (l != nullptr)
        listeners.addIfNotAlreadyThere (l);
}

void EnvelopeDisplayBase::removeListener (Listener* l)
{
    listeners.removeFirstMatchingValue (l);
}

void EnvelopeDisplayBase::notifyPointDragged (int pointIndex, float stageTime, float level)
{
    // Runs backwards so that a listener can remove itself during its call; an index past a
    // shortened list gives null, which is skipped.
    for (int k = listeners.size(); --k >= 0;)
        if (auto* l = listeners[k])
            l->pointDragged (pointIndex, stageTime, level);
}

void EnvelopeDisplayBase::notifyPointDraggedTo (int pointIndex, int mouseX, int mouseY)
{
    for (int k = listeners.size(); --k >= 0;)
        if (auto* l = listeners[k])
            l->pointDraggedTo (pointIndex, mouseX, mouseY);
}

void EnvelopeDisplayBase::setAnimationsDisabled (bool disabled)
{
    if (disabled)
        stopTimer();
    else
        startTimer (restartIntervalMs);
}

void EnvelopeDisplayBase::pointerReleased()
{
    valueLabel.setVisible (false);
    endPointDrag();
}

void EnvelopeDisplayBase::endPointDrag()
{
    // Cleared before the calls, so listeners already see -1 and a second call does nothing. A
    // click without a drag also stops here.
    const int point = std::exchange (draggedPoint, -1);
    if (point < 0)
        return;

    for (int k = listeners.size(); --k >= 0;)
        if (auto* l = listeners[k])
            l->pointDragEnded (point);
}

void EnvelopeDisplayBase::mouseMove (const juce::MouseEvent& e)  { pointerMoved (e.x, e.y); }
void EnvelopeDisplayBase::mouseExit (const juce::MouseEvent&)    { pointerExited(); }
void EnvelopeDisplayBase::mouseDrag (const juce::MouseEvent& e)  { pointerDragged (e.x, e.y); }
void EnvelopeDisplayBase::mouseUp (const juce::MouseEvent&)      { pointerReleased(); }

} // namespace calvet
