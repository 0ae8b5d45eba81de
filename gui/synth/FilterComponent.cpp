/*
 * Builds the filter panel: a response display, type and slope boxes and two rows of five knobs
 * with their names painted beneath. A change in a box goes through comboBoxChanged to the display,
 * while the cutoff reaches it through setDisplayCutoff. Styling, labels, layout and the animation
 * switch all walk the list from knobs(), so its order decides where a knob sits and which name it
 * gets.
 */
#include "gui/synth/FilterComponent.h"
#include "gui/synth/SynthColours.h"
#include <cmath>

const juce::StringArray FilterComponent::shortTypeTexts { "--", "LP", "HP", "BP", "NT", "ALP", "AHP" };
// Matched by position with knobs() in paint, so both lists need the same order and length; the
// first five name the upper row.
const juce::StringArray FilterComponent::knobLabels { "DRIVE", "CUTOFF", "RES", "KEYTRACK", "ENV AMT",
                                                      "ATTACK", "HOLD", "DECAY", "SUSTAIN", "RELEASE" };

FilterComponent::FilterComponent (const juce::String& panelTitle)
{
    setName (panelTitle);
    addAndMakeVisible (display);
    // 66 ms is about 15 ticks a second. setAnimationsDisabled restarts the timer with the same
    // number, so change both together.
    display.startTimer (66);
    for (auto* chooser : { &typeCombo, &slopeCombo })
    {
        chooser->setEditableText (false);
        chooser->setJustificationType (juce::Justification::centredLeft);
        chooser->setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
        chooser->setDrawOutline (false);
        chooser->addListener (this);
        addAndMakeVisible (chooser);
    }
    typeCombo.setTextWhenNothingSelected (TRANS ("None"));
    slopeCombo.setTextWhenNothingSelected (TRANS ("12dB"));
    typeCombo.setTooltip ("Select filter type. LP = Lowpass, HP = Highpass, BP = Bandpass, NT = Notch. Lowpass Allows all "
                     "frequencies below the cutoff frequency to pass. Highpass allows all frequencies above the cutoff "
                     "frequency to pass. Bandpass cuts all frequencies from above and below the cutoff frequency "
                     "depending on the resonance level. Notch cuts the frequencies around the cutoff frequency "
                     "depending on resonance level. ");
    slopeCombo.setTooltip ("Set filter slope in decibels per octave. 24dB gives a steeper filter curve and so will "
                      "attenuate the frequencies at the cutoff more strongly.");

    const char* const envelopeTip = " **Has no effect unless the Env amount is set**";
    driveKnob.setTooltip ("Overdrive the signal directly before entering the filter. This will push the filter harder and "
                      "fatten the sound of the filter.");
    cutoffKnob.setTooltip ("Filter Cutoff. Set the frequency at which the filter starts to attenuate the frequencies of the signal.");
    resonanceKnob.setTooltip ("Filter Resonance. Increase or decrease the narrow band of frequencies around the cutoff level.");
    keytrackKnob.setTooltip ("Filter Keytrack. Uses the frequency of the current note played to determine at what frequency "
                         "the cutoff will start taking effect. Makes the filter sound more dynamic while playing as each "
                         "note will have a cutoff frequency that relates directly to that note. Setting to 0% will make "
                         "the filter behave more like a static EQ and will attenuate the signal at the exact same cutoff "
                         "frequency for every note played.");
    envelopeAmountKnob.setTooltip ("Envelope Amount. The Envelope (AHDSR) below is directly routed to the filter cutoff. Use "
                               "this knob to control the amount that the envelope effects the filter cutoff. Increase in "
                               "the + positive direction to control the amount. Decrease in the - minus direction to "
                               "invert the envelope so it pulls down the cutoff as opposed to pushing it upwards.");
    attackKnob.setTooltip (juce::String ("Set the attack time for the filter cutoff.") + envelopeTip);
    holdKnob.setTooltip (juce::String ("Set the Hold time for the filter cutoff.") + envelopeTip);
    decayKnob.setTooltip (juce::String ("Set the Decay time for the filter cutoff.") + envelopeTip);
    sustainKnob.setTooltip (juce::String ("Set the Sustain amount for the filter cutoff.") + envelopeTip);
    releaseKnob.setTooltip (juce::String ("Set the Release time for the filter cutoff.") + envelopeTip);

    typeCombo.shortItemTexts = shortTypeTexts;
    for (auto* knob : knobs())
    {
        knob->imageInset = 6;
        addAndMakeVisible (knob);
    }
    // setSize calls resized, which gives the child components their bounds; the fixed coordinates
    // there are laid out for this 520 x 320 area.
    setSize (520, 320);
}

FilterComponent::~FilterComponent() = default;

juce::Array<calvet::Knob*> FilterComponent::knobs()
{
    // resized puts entries i and i + 5 in one column, so a knob moved within this list changes its
    // place and its name at once. The pointers refer to members and own nothing.
    return { &driveKnob, &cutoffKnob, &resonanceKnob, &keytrackKnob, &envelopeAmountKnob,
             &attackKnob, &holdKnob, &decayKnob, &sustainKnob, &releaseKnob };
}

float FilterComponent::setDisplayCutoff (float hertz)
{
    return display.setCutoff (hertz);
}

void FilterComponent::setAnimationsDisabled (bool disabled)
{
    if (disabled)
        display.stopTimer();
    else
        display.startTimer (66);
    for (auto* knob : knobs())
        knob->setAnimationsDisabled (disabled);
}

void FilterComponent::paint (juce::Graphics& g)
{
    // The skin leaves the panel's screen plain and dark, so the panel names its own knobs.
    g.setColour (juce::Colour (labelColour));
    const juce::Font font (13.0f, juce::Font::bold);
    g.setFont (font);
    auto k = knobs();
    for (int i = 0; i < k.size(); ++i)
    {
        // Centred under its knob, but pushed inwards where the outer knobs' names would be cut off.
        const auto knob = k[i]->getBounds();
        const int width = font.getStringWidth (knobLabels[i]) + 4;
        const int margin = 8;
        // A knob centred at 40 with an 80 px name would start it at 0 and is pushed to 8; one
        // centred at 480 is pulled from 440 back to 432 on a 520 px panel. The inner jmax keeps
        // the upper limit from falling below the margin when a name is wider than the space.
        const int x = juce::jlimit (margin, juce::jmax (margin, getWidth() - margin - width), knob.getCentreX() - width / 2);
        // The name overlaps the knob's lowest 3 px: upper names cover y 218 to 232, clear of the
        // lower row at 244, and lower names end at 317.
        g.drawText (knobLabels[i], x, knob.getBottom() - 3, width, 14, juce::Justification::centred, false);
    }
}

void FilterComponent::resized()
{
    display.setBounds (20, 30, 352, 96);
    typeCombo.setBounds (390, 27, 54, 44);
    slopeCombo.setBounds (390, 88, 54, 44);
    // Columns are 110 px apart. The positions are absolute and do not follow the panel's size.
    const int x[] = { 9, 119, 229, 339, 449 };
    auto k = knobs();
    for (int i = 0; i < 5; ++i)
    {
        k[i]->setBounds (x[i], 159, 62, 62);
        k[i + 5]->setBounds (x[i], 244, 62, 62);
    }
}

void FilterComponent::comboBoxChanged (juce::ComboBox* box)
{
    // Item ids run one above the display's values, so type id 1 sets kind 0. Without a selection
    // the id is 0, and the type passes on -1.
    if (box == &typeCombo)
    {
        // The box shows the parameter's value, so the curve follows it also where nobody
        // registered the display with the parameter.
        display.setKind (typeCombo.getSelectedId() - 1);
        repaint();
    }
    else if (box == &slopeCombo)
    {
        // With no selection the display keeps its slope. Id 1 gives 0 and id 2 gives 1; higher ids
        // are limited to 1.
        if (slopeCombo.getSelectedId() > 0)
            display.setSlope (juce::jlimit (0, 1, slopeCombo.getSelectedId() - 1));
        repaint();
    }
}
