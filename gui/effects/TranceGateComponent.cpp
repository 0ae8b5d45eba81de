/*
 * Shows the gate's step columns above three knobs bound to the rack's parameters. Two paths feed
 * the column display: the steps knob and its parameter set how many columns are active, while a
 * timer polls stepSource for the current step and moves the highlight. stepSource is empty until
 * attach finds the processor, and the timer changes nothing until then.
 */
#include "gui/effects/TranceGateComponent.h"
#include "core/PluginState.h"
#include "core/VardexAudioProcessor.h"

TranceGateComponent::TranceGateComponent()
{
    for (auto* knob : { &speedKnob, &stepsKnob, &smoothKnob })
    {
        knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, true, 80, 20);
        addAndMakeVisible (*knob);
        animatedKnobs.add (knob);
    }
    for (auto* label : { &speedLabel, &stepsLabel, &smoothLabel })
    {
        label->setFont (juce::Font (25.0f, juce::Font::plain));
        label->setJustificationType (juce::Justification::centred);
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
    }
    addAndMakeVisible (stepDisplay);

    stepsKnob.addListener (this);
    smoothKnob.addListener (this);

    speedKnob.setTooltip ("Set the speed of the Trance Gate. First number represents the number of bars and the second number represents beats. So for instance 1/4 means 4 beats per bar. The T in 1/4T stands for triplets while the D in 1/4D dotted timings. ");
    stepsKnob.setTooltip ("Set the number of steps that the Trance gate will loop over.");
    smoothKnob.setTooltip ("Set the smooth amount per step. This effectively creates an attack and release time per step to avoid potential clicks.");

    // 66 ms gives about 15 polls a second.
    startTimer (66);
}

TranceGateComponent::~TranceGateComponent()
{
    releaseBindings();
    stopTimer();
    // stepsId is filled in just before the listener is added, so a panel that was never attached
    // skips this.
    if (pluginState != nullptr && stepsId.isNotEmpty())
        pluginState->removeParameterListener (stepsId, this);
    stepsKnob.removeListener (this);
    smoothKnob.removeListener (this);
}

void TranceGateComponent::attach (calvet::PluginState* state, juce::String rackId)
{
    pluginState = state;
    if (state == nullptr)
        return;

    bindSlider (rackId + "trGsp", speedKnob);
    bindSlider (rackId + "trGsmo", smoothKnob);
    bindSlider (rackId + "trGste", stepsKnob);

    if (auto* steps = state->getFloatArrayParameter (rackId + "trGarr"))
        stepDisplay.setArray (steps);

    speedKnob.setComponentID (rackId + "trGsp");
    smoothKnob.setComponentID (rackId + "trGsmo");
    stepsKnob.setComponentID (rackId + "trGste");
    setModulationDisplays (rackId);

    // Each rack's gate publishes its own step; reading a slot both racks share would
    // show whichever gate ran last on both panels.
    if (auto* processor = dynamic_cast<VardexAudioProcessor*> (state->getOwner()))
        if (rackId == "efRa" || rackId == "efRa2")
            stepSource = [rack = &processor->getEffectRack (rackId == "efRa" ? 0 : 1)] { return rack->getCurrentGateStep(); };

    // The active columns follow the parameter itself, so a preset load or automation
    // (which move the knob without notification) still updates them; registering
    // applies the current value at once.
    stepsId = rackId + "trGste";
    state->addParameterListener (stepsId, this);
}

void TranceGateComponent::setModulationDisplays (juce::String rackId)
{
    const int offset = rackDestinationOffset (rackId);
    if (offset < 0)
        return;
    speedKnob.setModulationDisplay (modulationValue (pluginState, offset + 29), true);  // 91 / 123
    smoothKnob.setModulationDisplay (modulationValue (pluginState, offset + 27), true); // 89 / 121
    stepsKnob.setModulationDisplay (modulationValue (pluginState, offset + 28), true);  // 90 / 122
}

// The cast cuts off decimals and the clamp keeps the count between 0 and the number of columns. An
// unchanged count causes no repaint.
void TranceGateComponent::setActiveSteps (double value)
{
    const int count = juce::jlimit (0, stepDisplay.numColumns, (int) value);
    if (count == stepDisplay.numActiveColumns)
        return;
    stepDisplay.numActiveColumns = count;
    stepDisplay.repaint();
}

void TranceGateComponent::sliderValueChanged (juce::Slider* slider)
{
    // A change of the smooth knob arrives here too, but only repaints the panel.
    if (slider == &stepsKnob)
        setActiveSteps (stepsKnob.getValue());
    repaint();
}

void TranceGateComponent::parameterChanged (calvet::QuixAudioParameter* parameter)
{
    // Rounded first because setActiveSteps truncates: 15.9999 would otherwise give 15 active
    // columns instead of 16.
    if (parameter != nullptr)
        setActiveSteps (std::round (parameter->getRealValue()));
}

void TranceGateComponent::timerCallback()
{
    if (! stepSource)
        return;

    const int step = stepSource();
    // Polls that find the same step end here, so the display is repainted once per visible change
    // and not on every tick.
    if (step == lastShownStep)
        return;

    stepDisplay.highlightedColumn = step;
    stepDisplay.repaint();
    ++displayRepaints;
    lastShownStep = step;
}

void TranceGateComponent::resized()
{
    // Follows the real size, with the knobs measured from the bottom right corner. At 600 x 600
    // the display ends at y 392 and the knobs stand at y 440, with x 360, 270 and 180. Labels
    // start at h - 86, 6 pixels above the knobs' lower edge; the knobs still get clicks there
    // because the labels ignore the mouse.
    const int w = getWidth(), h = getHeight();
    stepDisplay.setBounds (8, 8, w - 16, h - 216);
    speedKnob.setBounds (w - 240, h - 160, 80, 80);
    speedLabel.setBounds (w - 244, h - 86, 88, 30);
    stepsKnob.setBounds (w - 330, h - 160, 80, 80);
    stepsLabel.setBounds (w - 334, h - 86, 88, 30);
    smoothKnob.setBounds (w - 420, h - 160, 80, 80);
    smoothLabel.setBounds (w - 430, h - 86, 100, 30);
}
