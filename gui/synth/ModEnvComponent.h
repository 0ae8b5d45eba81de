#pragma once

#include "gui/synth/ModulationRow.h"
#include <array>

namespace calvet { class PluginState; }

/** A bottom page of one modulation envelope ("Mod Env 1" .. "Mod Env 3"): the envelope
    editor, a vertical zoom slider for it and the envelope's four modulation rows (first
    row + 0..3, source index source offset + 1). The bottom tab set gives the editor its
    envelope, stores the zoom, binds the amount knobs, sets first row and offset and
    attaches the page. */
class ModEnvComponent : public juce::Component,
                        public juce::Button::Listener,
                        public juce::Slider::Listener
{
public:
    /** Stands in for the envelope editor panel until the synth panels provide it. */
    struct EnvelopeEditor : juce::Component
    {
        void setZoom (float newZoom) { zoom = newZoom; repaint(); }
        float zoom = 2.0f;
    };

    ModEnvComponent();
    ~ModEnvComponent() override;

    void attach (calvet::PluginState*);
    void refresh();
    /** Restores a saved zoom: the editor takes it and the slider shows it, silently. */
    void setZoom (float zoom);

    int firstRow = 8;
    int sourceOffset = 2;

    std::array<ModulationRow, 4> rows;
    EnvelopeEditor envelopeEditor;
    juce::Slider zoomSlider;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;

private:
    void placeRows();

    calvet::ModulationMatrixState* matrix = nullptr;
    calvet::PluginState* pluginState = nullptr;
    juce::Label destinationsLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModEnvComponent)
};
