/*
 * Keeps three views of one envelope model in step: a point display, five small sliders and up to
 * four outside knobs. Turning a slider or knob goes through sliderValueChanged and
 * writeControlValue into the model; dragging a point arrives in pointDragged, which sets the
 * slider quietly and turns the knob with notification inside a drag gesture. Changes reported by
 * the model come back through envelopeChanged and are shown without notification, so they cause no
 * new write. The options column acts directly on the display, so the display member has to be
 * built before it.
 */
#include "gui/synth/MultiStageEnvelopeComponent.h"

namespace calvet
{

EnvelopeOptions::EnvelopeOptions (MultiStageEnvelopeDisplay& displayToServe) : display (&displayToServe)
{
    zoomSlider.setSliderStyle (juce::Slider::LinearVertical);
    zoomSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    zoomSlider.setRange (0.01, 8.0);
    zoomSlider.setSkewFactorFromMidPoint (1.0);
    // Set now rather than by a posted notification, which would arrive after an owner's own
    // zoom (the main screen's knob) and leave the display at another span than that shows.
    zoomSlider.setValue (1.0, juce::dontSendNotification);
    // The value above is set silently and before the listener is added, so sliderValueChanged does
    // not run and the display has to be given the same span by hand.
    display->setVisibleSpan (1.0f);
    zoomSlider.addListener (this);
    addAndMakeVisible (zoomSlider);

    for (auto* b : { &snapButton, &sustainLoopButton })
    {
        b->setColour (juce::ToggleButton::textColourId, juce::Colours::grey);
        b->setClickingTogglesState (true);
        b->addListener (this);
        addAndMakeVisible (b);
    }

    snapButton.setButtonText ("Snap to Grid");
    sustainLoopButton.setButtonText ("Enable Sustain Loop");
}

void EnvelopeOptions::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.brighter (0.1f));
}

void EnvelopeOptions::resized()
{
    if (display->isSimpleMode())
    {
        zoomSlider.setBounds (getLocalBounds());
        return;
    }

    zoomSlider.setBoundsRelative (0.0f, 0.0f, 0.1f, 0.9f);
    snapButton.setBoundsRelative (0.2f, 0.1f, 0.7f, 0.15f);
    sustainLoopButton.setBoundsRelative (0.2f, 0.3f, 0.7f, 0.15f);
}

void EnvelopeOptions::sliderValueChanged (juce::Slider* s)
{
    if (s == &zoomSlider)
        display->setVisibleSpan ((float) zoomSlider.getValue());
}

void EnvelopeOptions::buttonClicked (juce::Button* b)
{
    if (b == &snapButton)
    {
        const bool on = snapButton.getToggleState();
        if (on)
            snapButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::darkorange);
        else
            snapButton.setColour (juce::TextButton::buttonColourId, juce::Colours::grey);
        display->setSnapToGrid (on);
        snapButton.repaint();
    }
    else if (b == &sustainLoopButton)
    {
        // This writes straight into the shared model. A repaint is enough to show it, because the
        // display's paint reads sustainOn afresh and the cached grid does not depend on it.
        display->getEnvelope().sustainOn = sustainLoopButton.getToggleState();
        display->repaint();
    }
}

//==============================================================================
MultiStageEnvelopeComponent::MultiStageEnvelopeComponent (EnvelopeStages& envelopeToEdit)
    : display (envelopeToEdit), envelope (&envelopeToEdit), options (display)
{
    envelope->addListener (this);
    if (envelope->tempo != nullptr)
        envelope->tempo->addListener (this);

    scrollBar.setOpaque (false);
    addAndMakeVisible (display);
    addAndMakeVisible (scrollBar);
    addAndMakeVisible (options);

    static const char* const names[] = { "Att", "Hold", "Dec", "Sus", "Rel" };

    for (int c = 0; c < numControls; ++c)
    {
        auto& s = ownSliders[(size_t) c];
        s.setRange (0.0, 1.0);
        s.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        s.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        s.addListener (this);
        addAndMakeVisible (s);

        auto& label = labels[(size_t) c];
        label.setText (names[c], juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        addAndMakeVisible (label);

        // The mouse listener leads to mouseExit, which hides the display's time label; sustain is
        // a level and has no time to show.
        if (c != sustainControl)
            s.addMouseListener (this, false);
    }

    scrollBar.addListener (this);
    display.addListener (this);
    setControlsFromEnvelope (juce::dontSendNotification);
}

MultiStageEnvelopeComponent::~MultiStageEnvelopeComponent()
{
    // Gestures must end first. Left to the member destructors, a gesture whose knob was already
    // deleted would run its own destructor on that dead knob; endKnobGestures frees its storage
    // instead.
    endKnobGestures();
    if (envelope->tempo != nullptr)
        envelope->tempo->removeListener (this);
    envelope->removeListener (this);
    display.removeListener (this);

    for (auto& knob : attached)
        if (knob != nullptr)
        {
            knob->removeListener (this);
            knob->removeMouseListener (this);
        }
}

void MultiStageEnvelopeComponent::setCompactLayout()
{
    compactLayout = true;
    display.setSimpleMode (true);
    resized();
}

void MultiStageEnvelopeComponent::attachKnobs (juce::Slider* attack, juce::Slider*, juce::Slider* decay,
                                               juce::Slider* sustain, juce::Slider* release)
{
    const std::pair<Control, juce::Slider*> knobs[] = { { attackControl, attack }, { decayControl, decay },
                                                         { sustainControl, sustain }, { releaseControl, release } };
    for (auto [control, knob] : knobs)
    {
        if (knob == nullptr)
            continue;

        attached[(size_t) control] = knob;
        knob->addListener (this);
        if (control != sustainControl)
            knob->addMouseListener (this, false);

        // Showing the point is not turning the knob: a knob whose range cannot hold the
        // point's value yet would otherwise write its clamped value back into the shape.
        if (auto value = readControlValue (control))
            knob->setValue (*value, juce::dontSendNotification);
    }
}

//==============================================================================
std::optional<float> MultiStageEnvelopeComponent::readControlValue (Control c) const
{
    return envelope->getControlValue ((EnvelopeStages::StageControl) c);
}

void MultiStageEnvelopeComponent::writeControlValue (Control c, float value)
{
    if (envelope->setControlValue ((EnvelopeStages::StageControl) c, value))
        envelope->sendChangeMessage();
}

void MultiStageEnvelopeComponent::setControlsFromEnvelope (juce::NotificationType forAttachedKnobs)
{
    for (int c = 0; c < numControls; ++c)
    {
        const auto value = readControlValue ((Control) c);
        if (! value)
            continue;

        ownSliders[(size_t) c].setValue (*value, juce::dontSendNotification);
        // A knob under a display drag is left to pointDragged. Setting it quietly here would make
        // it equal to the point already, so pointDragged would see no difference and skip the
        // notification that writes the knob's parameter.
        if (auto* knob = attachedKnob ((Control) c))
            if (! isDraggedByDisplay ((Control) c))
                knob->setValue (*value, forAttachedKnobs);
    }
}

bool MultiStageEnvelopeComponent::isDraggedByDisplay (Control c) const noexcept
{
    const int point = display.getDraggedPoint();
    return point >= 0 && envelope->getPointOf ((EnvelopeStages::StageControl) c) == point;
}

//==============================================================================
void MultiStageEnvelopeComponent::resized()
{
    if (compactLayout)
    {
        display.setBoundsRelative (0.0f, 0.05f, 1.0f, showKnobs ? 0.65f : 0.95f);
        scrollBar.setVisible (false);
        options.setVisible (false);
    }
    else
    {
        display.setBoundsRelative (0.0f, 0.0f, 0.6f, showKnobs ? 0.7f : 1.0f);
        scrollBar.setBoundsRelative (0.0f, showKnobs ? 0.7f : 1.0f, 0.8f, 0.1f);
        options.setBoundsRelative (0.8f, 0.0f, 0.2f, 1.0f);
        // The bar counts in pixels, as its start is handed on unchanged as the scroll offset. At a
        // width of 500 the range is 0 to 1000 and the 30 wide thumb can start as far as 970.
        scrollBar.setRangeLimits (0.0, 2.0 * getWidth());
        scrollBar.setCurrentRange (0.0, 30.0);
    }

    const bool shortShape = envelope->getShape() == 1;

    for (int c = 0; c < numControls; ++c)
    {
        const bool shown = showKnobs && ! (shortShape && (c == sustainControl || c == releaseControl));
        ownSliders[(size_t) c].setVisible (shown);
        labels[(size_t) c].setVisible (shown);
    }

    if (showKnobs)
    {
        const int y = (int) (0.68 * getHeight());
        // The division is in whole pixels: a width of 326 gives a step of 60 and sliders at x =
        // 13, 73, 133, 193 and 253, the last ending at 281.
        const int step = (getWidth() - 26) / 5;

        for (int c = 0; c < numControls; ++c)
        {
            ownSliders[(size_t) c].setBounds (13 + c * step, y, 28, 28);
            labels[(size_t) c].setBounds (11 + c * step, y + 25, 30, 14);
            labels[(size_t) c].setFont (juce::Font (12.0f));
        }
    }
}

void MultiStageEnvelopeComponent::scrollBarMoved (juce::ScrollBar*, double newRangeStart)
{
    display.setScrollOffset ((float) newRangeStart);
}

void MultiStageEnvelopeComponent::sliderValueChanged (juce::Slider* slider)
{
    // Own sliders and attached knobs share this handler. The null test matters because an empty
    // place in attached also reads as null and would match a null slider.
    for (int c = 0; c < numControls; ++c)
        if (slider == &ownSliders[(size_t) c] || (slider != nullptr && slider == attached[(size_t) c].getComponent()))
        {
            writeControlValue ((Control) c, (float) slider->getValue());
            display.refresh();
            return;
        }
}

void MultiStageEnvelopeComponent::sliderDragEnded (juce::Slider*)
{
    display.getValueLabel().setVisible (false);
}

void MultiStageEnvelopeComponent::mouseExit (const juce::MouseEvent&)
{
    display.getValueLabel().setVisible (false);
}

void MultiStageEnvelopeComponent::pointDragged (int pointIndex, float, float)
{
    // The search goes on after a match because controls can share a point: with the loop start on
    // point 2, both hold and sustain follow it, one by its time and the other by its level.
    for (int c = 0; c < numControls; ++c)
    {
        const auto control = (Control) c;
        if (envelope->getPointOf ((EnvelopeStages::StageControl) control) != pointIndex)
            continue;

        const auto value = readControlValue (control);
        if (! value)
            continue;

        ownSliders[(size_t) c].setValue (*value, juce::dontSendNotification);

        auto* knob = attachedKnob (control);
        if (knob == nullptr || knob->getValue() == (double) *value)
            continue;

        // The gesture opens at the first real change and stays in its slot until pointDragEnded,
        // so many drag steps make one begin and one end for the knob.
        if (knobGestures[(size_t) c] == nullptr)
            knobGestures[(size_t) c] = std::make_unique<juce::Slider::ScopedDragNotification> (*knob);

        // The knob writes its parameter (and, through its listeners, the point) as a turn
        // of it would; a value outside the knob's range brings the point back to the
        // knob's limit, so knob, parameter and point always agree.
        knob->setValue (*value, juce::sendNotificationSync);
        // The knob's own notification does not cover a knob that already stood at its limit. With
        // an upper limit of 5, a drag to 6 moves the knob to 5 and notifies; a drag on to 7 leaves
        // it at 5 without a notification, so the point is pulled back here.
        if (knob->getValue() != (double) *value)
            writeControlValue (control, (float) knob->getValue());
    }
}

void MultiStageEnvelopeComponent::pointDragEnded (int)
{
    endKnobGestures();
    // The knobs that the drag turned show the points it left.
    setControlsFromEnvelope (juce::dontSendNotification);
}

void MultiStageEnvelopeComponent::endKnobGestures()
{
    for (int c = 0; c < numControls; ++c)
    {
        // Moving the gesture out empties the slot for the next drag. For a live knob the local is
        // destroyed at the end of this pass, and its destructor announces the end of the drag.
        auto gesture = std::move (knobGestures[(size_t) c]);
        if (gesture == nullptr || attachedKnob ((Control) c) != nullptr)
            continue;

        // The knob is gone (its owner deleted it during the drag): there is no one left to
        // tell, and the notification must not touch it, so its storage is freed as it is.
        ::operator delete (static_cast<void*> (gesture.release()));
    }
}

void MultiStageEnvelopeComponent::envelopeChanged (const juce::String&)
{
    // The id is ignored and everything is read again. Silent updates matter here: a notification
    // from a knob would go through sliderValueChanged and write into the model that just changed.
    display.refresh();
    setControlsFromEnvelope (juce::dontSendNotification);
}

void MultiStageEnvelopeComponent::tempoChanged (double bpm, int numerator, int denominator)
{
    display.setTempo (bpm, numerator, denominator);
}

} // namespace calvet
