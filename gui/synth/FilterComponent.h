#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "gui/frame/Knob.h"
#include "gui/frame/QuixComboBox.h"
#include "gui/synth/VAStateFilterDisplay.h"

/** The editor panel of one voice filter: a response display, a type chooser (its closed box
    shows the short type texts "--", "LP" .. "AHP"), a slope chooser and ten knobs (drive,
    cutoff, resonance, keytrack, envelope amount; the filter envelope's attack, hold, decay,
    sustain, release). The main screen binds the controls to filter 1's or filter 2's
    parameters; the panel itself holds no parameter IDs. */
class FilterComponent : public juce::Component,
                        public juce::ComboBox::Listener
{
public:
    /** The title only names the panel (the main screen makes one per filter). */
    explicit FilterComponent (const juce::String& panelTitle = {});
    ~FilterComponent() override;

    /** Drive, cutoff, resonance, keytrack, envelope amount, attack, hold, decay, sustain,
        release: the order the main screen binds them in. */
    juce::Array<calvet::Knob*> knobs();

    /** Gives the display a cutoff in hertz; returns its position (log10 f - log10 20) / 3. */
    float setDisplayCutoff (float hertz);
    /** Stops the display's and the knobs' timers, or restarts them. */
    void setAnimationsDisabled (bool disabled);

    static const juce::StringArray shortTypeTexts;

    VAStateFilterDisplay display;
    calvet::QuixComboBox typeCombo { juce::String() };
    calvet::Knob cutoffKnob, resonanceKnob, keytrackKnob, driveKnob;
    calvet::QuixComboBox slopeCombo { juce::String() };
    calvet::Knob attackKnob, decayKnob, sustainKnob, releaseKnob, envelopeAmountKnob, holdKnob;
    /** The texts the choosers showed when the main screen bound them. */
    juce::String typeName, slopeName;

    /** The names drawn under the knobs, in the order of knobs(). */
    static const juce::StringArray knobLabels;
    /** Light enough to read on the dark screen the panel sits on in every skin. */
    static constexpr juce::uint32 labelColour = 0xffc9ced6;

    void paint (juce::Graphics&) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox*) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterComponent)
};
