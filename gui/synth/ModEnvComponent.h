#pragma once

#include "gui/synth/ModulationRowsPage.h"
#include "gui/synth/ModulationEnvelopeComponent.h"
#include "gui/frame/Knob.h"
#include <array>

/** A bottom page of one modulation envelope ("Mod Env 1" .. "Mod Env 3"): the envelope
    editor, a vertical zoom slider for it and the envelope's four modulation rows (first
    row + 0..3, source index source offset + 1). The bottom tab set gives the editor its
    envelope, stores the zoom, binds the amount knobs, sets first row and offset and
    attaches the page. */
class ModEnvComponent : public ModulationRowsPage,
                        public calvet::ModulationEnvelopeComponent::Listener
{
public:
    ModEnvComponent();
    ~ModEnvComponent() override;

    /** Restores a saved zoom: the editor takes it and the slider shows it, silently. */
    void setZoom (float zoom);

    std::array<ModulationRow, 4> rows;
    calvet::ModulationEnvelopeComponent envelopeEditor;
    calvet::Knob zoomSlider;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The bottom tab set listens to the envelope editor itself; the page never registers.
    void presetButtonClicked (calvet::ModulationEnvelopeComponent*) override {}
    void saveClicked (calvet::ModulationEnvelopeComponent*) override {}
    void previousClicked (calvet::ModulationEnvelopeComponent*) override {}
    void nextClicked (calvet::ModulationEnvelopeComponent*) override {}

private:
    /** The zoom slider moved: the editor shows that many bars. */
    bool pageSliderMoved (juce::Slider*) override;

    juce::Label destinationsLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModEnvComponent)
};
