#pragma once

#include "gui/synth/ModulationRowsPage.h"
#include <array>

/** The bottom page "ADSR 1 + 2": attack, decay, sustain and release of the two ADSR
    modulators side by side, each with four modulation rows (envelope 1 rows first row
    + 0..3 from source offset + 1, envelope 2 rows first row + 4..7 from offset + 2).
    The bottom tab set binds the sliders and amount knobs to their parameters, sets the
    first row and source offset, attaches the page and refreshes it after matrix changes. */
class EnvComponent : public ModulationRowsPage
{
public:
    EnvComponent();
    ~EnvComponent() override;

    /** Attack 1, attack 2, decay 1, decay 2, sustain 1, sustain 2, release 1, release 2. */
    std::array<juce::Slider, 8> envelopeSliders;
    /** Envelope 1's four rows, then envelope 2's. */
    std::array<ModulationRow, 8> rows;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    std::array<juce::Label, 8> sliderLabels;
    std::array<juce::Label, 2> titles, destinationLabels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvComponent)
};
