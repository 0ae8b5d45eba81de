/*
 * Runs the four-band EQ panel, in which the knobs and type boxes hold the values and the display
 * mirrors them. attach() ties the controls to the rack's parameters; a change of a control or
 * parameter then ends in updateDisplay(), which recomputes handles and curve. A handle drag goes
 * the other way: bandPressed() opens host gestures, bandMoved() writes the pointer's position into
 * the knobs, whose notifications redraw the display, and bandReleased() closes the gestures. The
 * formulas in updateDisplay() and bandMoved() are inverses and must change together.
 */
#include "gui/effects/MultiEQComponent.h"
#include "gui/frame/CalvetDefaultLookAndFeel.h"
#include "gui/frame/MenuRunner.h"
#include "core/PluginState.h"
#include "core/QuixAudioProcessor.h"

namespace
{
const char* const frequencyLabels[] = { "50", "100", "200", "500", "1k", "2k", "5k", "10k" };
// Paired with frequencyLabels by index: paint() walks both with one counter up to 8, so an entry
// added to one needs its partner and a new loop limit.
const double frequencyMarks[] = { 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0 };
}

MultiEQComponent::MultiEQComponent()
{
    for (auto* set : { &bandwidthKnobs, &frequencyKnobs, &gainKnobs })
        for (int b = 0; b < numBands; ++b)
        {
            auto* knob = set->add (new calvet::Knob());
            knob->addListener (this);
            if (set == &bandwidthKnobs)
            {
                knob->setTooltip ("Limit or boost the amount of frequencies around the set frequency.");
                addAndMakeVisible (knob);
            }
            else
            {
                addChildComponent (knob);
            }
        }

    for (int b = 0; b < numBands; ++b)
    {
        auto* box = typeBoxes.add (new calvet::QuixComboBox (false));
        box->setTooltip ("Select the type of filter used for this band. Can be Lowpass, Highpass or peak.");
        box->addListener (this);
        addAndMakeVisible (box);
    }

    auto makeLabel = [this] (juce::OwnedArray<juce::Label>& set, const juce::String& text, float height)
    {
        auto* label = set.add (new juce::Label ({}, text));
        label->setFont (juce::Font (height));
        label->setJustificationType (juce::Justification::centred);
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (label);
    };
    for (int b = 0; b < numBands; ++b)
        makeLabel (numberLabels, juce::String (b + 1), 30.0f);
    for (int b = 0; b < numBands; ++b)
        makeLabel (typeLabels, "Type", 24.0f);
    for (int b = 0; b < numBands; ++b)
        makeLabel (bandwidthLabels, "Bandwidth", 24.0f);

    addAndMakeVisible (display);
    display.addListener (this);
    // Each of the two hears the other's own mouse events, without those of nested children. Events
    // therefore arrive relative to either component, which is why mouseDown() and mouseWheelMove()
    // convert positions to the display first.
    addMouseListener (&display, false);
    display.addMouseListener (this, false);
}

MultiEQComponent::~MultiEQComponent()
{
    // Closed mid-drag (the editor went): the host still hears the end of each gesture.
    releaseHandle();
    // Comes after releaseHandle(), so the knobs are still bound when the gestures end.
    releaseBindings();
    display.removeMouseListener (this);
    removeMouseListener (&display);
    // listenedIds holds just the ids that attach() registered, so every removal has its matching
    // add. The state is used here, so it has to outlive the panel.
    if (pluginState != nullptr)
        for (const auto& id : listenedIds)
            pluginState->removeParameterListener (id, this);
}

void MultiEQComponent::attach (calvet::PluginState* state, juce::String rackId)
{
    pluginState = state;
    if (state == nullptr)
        return;

    for (int b = 0; b < numBands; ++b)
    {
        // With rackId "efRa" the first band's prefix is "efRaeqB1" and its bandwidth parameter
        // "efRaeqB1BW"; bands count from 0 in the arrays and from 1 in the ids.
        const auto prefix = rackId + "eqB" + juce::String (b + 1);
        bindSlider (prefix + "BW", *bandwidthKnobs[b]);
        bindSlider (prefix + "F", *frequencyKnobs[b]);
        bindSlider (prefix + "G", *gainKnobs[b]);
        bindComboBox (prefix + "Ty", *typeBoxes[b]);
    }

    // Host automation and preset loads move the bound knobs without notification:
    // follow the parameters themselves so the curve always shows what the EQ does.
    for (int b = 0; b < numBands; ++b)
        for (auto* field : { "F", "G", "BW", "Ty" })
        {
            const auto id = rackId + "eqB" + juce::String (b + 1) + field;
            if (state->getParameter (id) != nullptr)
            {
                listenedIds.add (id);
                state->addParameterListener (id, this);
            }
        }
    updateDisplay();
}

// JUCE reports a rate of 0 until the processor has been prepared, so only a positive rate counts;
// otherwise, or without a state or owner, the curve is drawn for 44100 Hz.
double MultiEQComponent::currentSampleRate() const
{
    if (pluginState != nullptr)
        if (auto* owner = pluginState->getOwner())
            if (owner->getSampleRate() > 0.0)
                return owner->getSampleRate();
    return 44100.0;
}

int MultiEQComponent::bandType (int band) const
{
    const int index = typeBoxes[band]->getSelectedItemIndex();
    return index < 0 ? 2 : index; // a band without a type yet is drawn as a peak
}

// Chooses what a handle's height means: bandwidth for type 0 or 1, gain for the rest.
// updateDisplay(), bandPressed() and bandMoved() all ask here, so drawing and dragging agree.
bool MultiEQComponent::isPassBand (int band) const
{
    return bandType (band) == 0 || bandType (band) == 1;
}

void MultiEQComponent::updateDisplay()
{
    const float w = (float) display.getWidth(), h = (float) display.getHeight();
    for (int b = 0; b < numBands; ++b)
    {
        const float f = (float) frequencyKnobs[b]->getValue();
        const float g = (float) gainKnobs[b]->getValue();
        const float bw = (float) bandwidthKnobs[b]->getValue();
        // Gain runs from +12 at the top to -12 at the bottom: with h = 300, a gain of 6 gives (0.5
        // - 0.25) * 300 = 75. In a pass band a bandwidth of 0.75 lands on the same 75.
        const float centreY = isPassBand (b) ? (1.0f - bw) * h : (0.5f - g / 24.0f) * h;

        display.handles[b] = { w * f - EQDisplay::handleHalf, juce::jmin (centreY - EQDisplay::handleHalf, h - EQDisplay::handleHalf),
                               EQDisplay::handleSize, EQDisplay::handleSize };
        display.bands[(size_t) b] = { bandType (b), (float) EQResponse::hzAtProportion (f), bw, g };
    }
    display.sampleRate = currentSampleRate();
    display.repaint();
}

void MultiEQComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    const int a = (w - 20) / 4;
    display.setBounds (8, 8, w - 46, h - 250);
    for (int k = 0; k < numBands; ++k)
    {
        numberLabels[k]->setBounds (34 + k * a, h - 220, 80, 40);
        bandwidthKnobs[k]->setBounds (40 + k * a, h - 180, 64, 64);
        bandwidthLabels[k]->setBounds (24 + k * a, h - 120, 100, 30);
        typeBoxes[k]->setBounds (26 + k * a, h - 84, 96, 32);
        typeLabels[k]->setBounds (26 + k * a, h - 52, 96, 30);
    }
    // Handle positions are in display pixels, so a new size makes the old ones stale.
    updateDisplay();
}

void MultiEQComponent::paint (juce::Graphics& g)
{
    const auto accent = findColour (calvet::CalvetDefaultLookAndFeel::accentColourId);
    // Set at each paint so that a new accent colour reaches the knobs; JUCE ignores a colour that
    // is already set, so this does not cause endless repainting.
    for (int k = 0; k < numBands; ++k)
        bandwidthKnobs[k]->setColour (juce::Slider::rotarySliderFillColourId, EQDisplay::bandColour (accent, k));

    g.setColour (accent.withAlpha ((juce::uint8) 128));
    g.setFont (20.0f);
    const int w = getWidth();
    const int d = display.getHeight(), s = d / 6;
    const char* const levels[] = { "+12", "+8", "+4", "0", "-4", "-8", "-12" };
    // Each text is 24 high and centred on its level, except that the first hangs below the top
    // edge and the last sits above the bottom one. With d = 300 the step is 50 and "+4" is centred
    // at 100, where updateDisplay() puts a gain of 4.
    for (int j = 0; j < 7; ++j)
        g.drawText (levels[j], w - 50, display.getY() + j * s - (j == 0 ? 0 : j == 6 ? 24 : 12), 48, 24, juce::Justification::centredRight);

    const int dw = display.getWidth();
    for (int i = 0; i < 8; ++i)
        g.drawText (frequencyLabels[i], display.getX() + (int) (EQResponse::proportionOfHz (frequencyMarks[i]) * dw) + 3,
                    display.getBottom() + 4, 60, 24, juce::Justification::centredLeft);
}

void MultiEQComponent::sliderValueChanged (juce::Slider*)
{
    updateDisplay();
}

void MultiEQComponent::comboBoxChanged (juce::ComboBox*)
{
    updateDisplay();
}

void MultiEQComponent::parameterChanged (calvet::QuixAudioParameter*)
{
    updateDisplay();
}

// The band must be in range: an OwnedArray gives null for a bad index, and this would dereference
// it. Callers check first.
calvet::Knob& MultiEQComponent::handleKnob (int band, HandleKnob which) const
{
    switch (which)
    {
        case gainHandleKnob:      return *gainKnobs[band];
        case bandwidthHandleKnob: return *bandwidthKnobs[band];
        case frequencyHandleKnob:
        case numHandleKnobs:      break;
    }
    return *frequencyKnobs[band];
}

void MultiEQComponent::holdHandleKnob (HandleKnob which)
{
    auto& gesture = handleGestures[(size_t) which];
    // Constructing the object starts a drag on the knob and destroying it ends the drag. The null
    // test keeps a knob already held from starting a second one when bandMoved() asks again at
    // each step.
    if (gesture == nullptr && juce::isPositiveAndBelow (heldBand, numBands))
        gesture = std::make_unique<juce::Slider::ScopedDragNotification> (handleKnob (heldBand, which));
}

void MultiEQComponent::releaseHandle()
{
    heldBand = -1;
    for (auto& gesture : handleGestures)
        gesture.reset();
}

void MultiEQComponent::bandPressed (int band)
{
    // Ends a gesture left open by a press whose release never arrived, so gestures of two bands
    // cannot overlap. An invalid band then leaves nothing held.
    releaseHandle();
    if (! juce::isPositiveAndBelow (band, numBands))
        return;

    // The press begins the gestures of what the drag will move, as grabbing a knob does.
    heldBand = band;
    holdHandleKnob (frequencyHandleKnob);
    holdHandleKnob (isPassBand (band) ? bandwidthHandleKnob : gainHandleKnob);
}

void MultiEQComponent::bandReleased (int)
{
    releaseHandle();
}

void MultiEQComponent::bandMoved (int band, float x, float y)
{
    if (! juce::isPositiveAndBelow (band, numBands))
        return;

    const auto level = isPassBand (band) ? bandwidthHandleKnob : gainHandleKnob;
    // The band's type may have changed since the press (host automation): the knob the
    // drag now moves joins the gesture before its first value.
    if (band == heldBand)
        holdHandleKnob (level);

    // Set at once, so the host hears each value inside the gesture (a posted notification
    // could land after the release's end) and the handle follows the pointer at each step.
    handleKnob (band, frequencyHandleKnob).setValue (x, juce::sendNotificationSync);
    auto& levelKnob = handleKnob (band, level);
    // Undoes updateDisplay(): y is 0 at the top and 1 at the bottom, so y = 0.25 gives a gain of
    // 24 * 0.75 - 12 = 6, or a bandwidth of 0.75.
    levelKnob.setValue (level == bandwidthHandleKnob ? 1.0f - y : 24.0f * (1.0f - y) - 12.0f, juce::sendNotificationSync);
}

juce::PopupMenu MultiEQComponent::buildBandTypeMenu (int band)
{
    juce::PopupMenu menu;
    if (! juce::isPositiveAndBelow (band, numBands))
        return menu;
    auto* box = typeBoxes[band];
    // Ids are the box's indices plus one, because JUCE returns 0 from a menu closed without a
    // choice; applyBandType() takes the one off again.
    for (int i = 0; i < box->getNumItems(); ++i)
        menu.addItem (i + 1, box->getItemText (i), true, i == box->getSelectedItemIndex());
    return menu;
}

void MultiEQComponent::applyBandType (int band, int chosenItemId)
{
    if (chosenItemId <= 0 || ! juce::isPositiveAndBelow (band, numBands))
        return;
    auto* box = typeBoxes[band];
    if (chosenItemId - 1 < box->getNumItems())
        box->setSelectedItemIndex (chosenItemId - 1, juce::sendNotification);
}

void MultiEQComponent::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        return;
    const auto p = e.getEventRelativeTo (&display).getPosition();
    const int band = display.bandAt (p.x, p.y);
    if (band >= 0)
        showBandTypeMenu (band);
}

void MultiEQComponent::showBandTypeMenu (int band)
{
    if (! juce::isPositiveAndBelow (band, numBands))
        return;

    // The menu opens at an empty child laid over the handle, so it sits at the handle and
    // takes the panel's look-and-feel; the child goes when the menu closes.
    auto anchor = std::make_unique<juce::Component>();
    anchor->setInterceptsMouseClicks (false, false);
    anchor->setBounds (getLocalArea (&display, display.getHandleBounds (band)));
    addAndMakeVisible (*anchor);
    bandMenuAnchor = std::move (anchor);
    // Tells the callbacks apart: if menu 2 opens while 1 is up, the callback of 1 compares 1 with
    // 2 and leaves the anchor alone.
    const int menuNumber = ++bandMenusShown;

    const auto options = juce::PopupMenu::Options().withTargetComponent (bandMenuAnchor.get())
                                                   .withItemThatMustBeVisible (typeBoxes[band]->getSelectedItemIndex() + 1);
    calvet::MenuRunner::show (buildBandTypeMenu (band), options,
                              [safe = juce::Component::SafePointer<MultiEQComponent> (this), band, menuNumber] (int id)
                              {
                                  if (safe == nullptr)
                                      return;
                                  // A later menu owns the anchor by now: leave it.
                                  if (menuNumber == safe->bandMenusShown)
                                      safe->removeBandMenuAnchor();
                                  // Runs for a superseded menu too; its id is 0 if nothing was
                                  // picked, which applyBandType() ignores.
                                  safe->applyBandType (band, id);
                              });
}

void MultiEQComponent::removeBandMenuAnchor()
{
    if (bandMenuAnchor != nullptr)
        removeChildComponent (bandMenuAnchor.get());
    bandMenuAnchor.reset();
}

void MultiEQComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto p = e.getEventRelativeTo (&display).getPosition();
    const int band = display.bandAt (p.x, p.y);
    // Not while a button is held, as a knob's own wheel: a held handle holds its knobs' gestures.
    if (band < 0 || getHeight() / 4 == 0 || e.mods.isAnyMouseButtonDown())
        return;

    // As a knob's own wheel: the step is a host gesture of its own, its value heard at once.
    auto* knob = bandwidthKnobs[band];
    const juce::Slider::ScopedDragNotification gesture (*knob);
    // The test above keeps this integer divisor from being 0 in a panel under 4 pixels high. A
    // positive deltaY lowers the bandwidth: at height 600, a deltaY of 0.3 takes off 0.3 / 150 =
    // 0.002.
    knob->setValue (knob->getValue() - wheel.deltaY / (float) (getHeight() / 4), juce::sendNotificationSync);
}
