#include "gui/synth/FilterComponent.h"
#include <cmath>

const juce::StringArray FilterComponent::shortTypeTexts { "--", "LP", "HP", "BP", "NT", "ALP", "AHP" };

FilterComponent::FilterComponent()
{
    addAndMakeVisible (display);
    for (auto* chooser : { &type, &slope })
    {
        chooser->setEditableText (false);
        chooser->setJustificationType (juce::Justification::centredLeft);
        chooser->setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
        chooser->addListener (this);
        addAndMakeVisible (chooser);
    }
    type.setTextWhenNothingSelected (TRANS ("None"));
    slope.setTextWhenNothingSelected (TRANS ("12dB"));
    type.setTooltip ("Select filter type. LP = Lowpass, HP = Highpass, BP = Bandpass, NT = Notch. Lowpass Allows all "
                     "frequencies below the cutoff frequency to pass. Highpass allows all frequencies above the cutoff "
                     "frequency to pass. Bandpass cuts all frequencies from above and below the cutoff frequency "
                     "depending on the resonance level. Notch cuts the frequencies around the cutoff frequency "
                     "depending on resonance level. ");
    slope.setTooltip ("Set filter slope in decibels per octave. 24dB gives a steeper filter curve and so will "
                      "attenuate the frequencies at the cutoff more strongly.");

    const char* const envelopeTip = " **Has no effect unless the Env amount is set**";
    drive.setTooltip ("Overdrive the signal directly before entering the filter. This will push the filter harder and "
                      "fatten the sound of the filter.");
    cutoff.setTooltip ("Filter Cutoff. Set the frequency at which the filter starts to attenuate the frequencies of the signal.");
    resonance.setTooltip ("Filter Resonance. Increase or decrease the narrow band of frequencies around the cutoff level.");
    keytrack.setTooltip ("Filter Keytrack. Uses the frequency of the current note played to determine at what frequency "
                         "the cutoff will start taking effect. Makes the filter sound more dynamic while playing as each "
                         "note will have a cutoff frequency that relates directly to that note. Setting to 0% will make "
                         "the filter behave more like a static EQ and will attenuate the signal at the exact same cutoff "
                         "frequency for every note played.");
    envelopeAmount.setTooltip ("Envelope Amount. The Envelope (AHDSR) below is directly routed to the filter cutoff. Use "
                               "this knob to control the amount that the envelope effects the filter cutoff. Increase in "
                               "the + positive direction to control the amount. Decrease in the - minus direction to "
                               "invert the envelope so it pulls down the cutoff as opposed to pushing it upwards.");
    attack.setTooltip (juce::String ("Set the attack time for the filter cutoff.") + envelopeTip);
    hold.setTooltip (juce::String ("Set the Hold time for the filter cutoff.") + envelopeTip);
    decay.setTooltip (juce::String ("Set the Decay time for the filter cutoff.") + envelopeTip);
    sustain.setTooltip (juce::String ("Set the Sustain amount for the filter cutoff.") + envelopeTip);
    release.setTooltip (juce::String ("Set the Release time for the filter cutoff.") + envelopeTip);

    for (auto* knob : knobs())
    {
        knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        addAndMakeVisible (knob);
    }
    setSize (520, 320);
}

FilterComponent::~FilterComponent() = default;

std::array<juce::Slider*, 10> FilterComponent::knobs() noexcept
{
    return { &drive, &cutoff, &resonance, &keytrack, &envelopeAmount, &attack, &hold, &decay, &sustain, &release };
}

juce::String FilterComponent::shownTypeText() const
{
    const int index = type.getSelectedItemIndex();
    return juce::isPositiveAndBelow (index, shortTypeTexts.size()) ? shortTypeTexts[index] : type.getText();
}

float FilterComponent::setDisplayCutoff (float hertz)
{
    display.cutoff = hertz;
    display.cutoffPosition = (std::log10 (juce::jmax (hertz, 1.0e-6f)) - std::log10 (20.0f)) / 3.0f;
    display.repaint();
    return display.cutoffPosition;
}

void FilterComponent::setAnimationsDisabled (bool disabled)
{
    if (disabled)
        display.stopTimer();
    else
        display.startTimer (66);
}

void FilterComponent::resized()
{
    display.setBounds (20, 30, 352, 96);
    type.setBounds (390, 27, 54, 44);
    slope.setBounds (390, 88, 54, 44);
    const int x[] = { 9, 119, 229, 339, 449 };
    auto k = knobs();
    for (int i = 0; i < 5; ++i)
    {
        k[(size_t) i]->setBounds (x[i], 159, 62, 62);
        k[(size_t) (i + 5)]->setBounds (x[i], 244, 62, 62);
    }
}

void FilterComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &type)
    {
        display.curveKind = type.getSelectedId() - 1;
        repaint();
    }
    else if (box == &slope)
    {
        repaint();
    }
}
