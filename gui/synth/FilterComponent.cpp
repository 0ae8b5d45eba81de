#include "gui/synth/FilterComponent.h"
#include "gui/synth/SynthColours.h"
#include <cmath>

const juce::StringArray FilterComponent::shortTypeTexts { "--", "LP", "HP", "BP", "NT", "ALP", "AHP" };
const juce::StringArray FilterComponent::knobLabels { "DRIVE", "CUTOFF", "RES", "KEYTRACK", "ENV AMT",
                                                      "ATTACK", "HOLD", "DECAY", "SUSTAIN", "RELEASE" };

void FilterComponent::ResponseDisplay::paint (juce::Graphics& g)
{
    const auto accent = calvet::accentColourOf (*this);
    const auto area = getLocalBounds().toFloat();
    g.setColour (accent.withAlpha (0.5f));
    g.drawRect (area, 1.0f);
    if (curveKind < 0)
        return;

    // A sketch of the response: gain in decibels over the display's log-frequency span.
    const float centre = juce::jlimit (0.02f, 0.98f, cutoffPosition);
    auto gainAt = [this, centre] (float u)
    {
        const float octaves = (u - centre) * 10.0f;
        const float slope = 12.0f;
        switch (curveKind)
        {
            case 1: case 5: return octaves <= 0.0f ? 0.0f : -slope * octaves;
            case 2: case 6: return octaves >= 0.0f ? 0.0f : slope * octaves;
            case 3:         return -slope * std::abs (octaves);
            case 4:         return -24.0f / (1.0f + 4.0f * octaves * octaves);
            default:        return 0.0f;
        }
    };
    juce::Path curve;
    for (int x = 0; x < getWidth(); ++x)
    {
        const float db = juce::jlimit (-36.0f, 6.0f, gainAt ((float) x / area.getWidth()));
        const float y = juce::jmap (db, 6.0f, -36.0f, 4.0f, area.getHeight() - 2.0f);
        if (x == 0) curve.startNewSubPath (0.0f, y); else curve.lineTo ((float) x, y);
    }
    g.setColour (accent);
    g.strokePath (curve, juce::PathStrokeType (2.0f));
}

FilterComponent::FilterComponent (const juce::String& panelTitle)
{
    setName (panelTitle);
    addAndMakeVisible (display);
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
    setSize (520, 320);
}

FilterComponent::~FilterComponent() = default;

juce::Array<calvet::Knob*> FilterComponent::knobs()
{
    return { &driveKnob, &cutoffKnob, &resonanceKnob, &keytrackKnob, &envelopeAmountKnob,
             &attackKnob, &holdKnob, &decayKnob, &sustainKnob, &releaseKnob };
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
        const int x = juce::jlimit (margin, juce::jmax (margin, getWidth() - margin - width), knob.getCentreX() - width / 2);
        g.drawText (knobLabels[i], x, knob.getBottom() - 3, width, 14, juce::Justification::centred, false);
    }
}

void FilterComponent::resized()
{
    display.setBounds (20, 30, 352, 96);
    typeCombo.setBounds (390, 27, 54, 44);
    slopeCombo.setBounds (390, 88, 54, 44);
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
    if (box == &typeCombo)
    {
        display.curveKind = typeCombo.getSelectedId() - 1;
        repaint();
    }
    else if (box == &slopeCombo)
    {
        repaint();
    }
}
