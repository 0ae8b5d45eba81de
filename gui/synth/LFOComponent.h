#pragma once

#include "gui/synth/ModulationRow.h"
#include "gui/synth/LFOEditor.h"
#include "gui/synth/WaveDisplaySelector.h"
#include "gui/frame/Knob.h"
#include "gui/frame/QuixComboBox.h"
#include <array>
#include <memory>

namespace calvet { class PluginState; class Wavetable; }

/** A bottom page of two LFOs side by side ("LFO 1 + 2", "LFO 3 + 4"): per LFO its wave
    display (whose edit action opens the LFO shape editor over the page), a phase bar,
    Speed, Gain and Smooth knobs, an Octave chooser that replaces Speed in oscillator mode,
    the Retrig, Bipolar, Sync and Osc Mode switches, and four modulation rows (LFO A:
    first row + 0..3 from source offset + 1; LFO B: first row + 4..7 from offset + 2). */
class LFOComponent : public juce::Component,
                     public juce::Button::Listener,
                     public juce::Slider::Listener,
                     public juce::ComboBox::Listener,
                     public calvet::WaveDisplaySelector::EditListener
{
public:
    /** One LFO's controls. */
    struct Side
    {
        juce::Label title, speedLabel, gainLabel, octaveLabel, smoothLabel, destinationsLabel;
        calvet::WaveDisplaySelector display;
        juce::Slider phase;
        calvet::Knob speed, gain, smooth;
        calvet::QuixComboBox octave;
        juce::ToggleButton retrig { "Retrig" }, bipolar { "Bipolar" }, sync { "Sync" }, oscMode { "Osc Mode" };
        std::array<ModulationRow, 4> rows;
    };

    LFOComponent();
    ~LFOComponent() override;

    void attach (calvet::PluginState*);
    void refresh();
    void setSecondPairTitles();
    /** Gives both wave displays the phase, smoothing and centre line of the bound controls,
        as they stand (binding a control does not announce its value to the page). */
    void showDisplaySettings();

    /** The wave display's edit action: opens a new shape editor for its LFO over the page
        (starting from the wave the LFO plays unless the LFO holds a drawing). */
    void editRequested (calvet::WaveDisplaySelector*) override;
    /** A wave file was loaded into the display's wave: the drawn shape becomes that wave. */
    void waveSelected (calvet::WaveDisplaySelector*) override;

    LFOEditor* getEditor() const noexcept { return editor.get(); }

    int firstRow = 20;
    int sourceOffset = 5;
    Side a, b;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override {}

    /** The LFO number (1..4) of a wave ID "l1Wa" .. "l4Wa", 0 for any other. */
    static int lfoOfWave (const juce::String& waveId);

private:
    void placeRows();
    void showOscMode (Side&, bool on);
    void resampleWaveIntoShape (int lfo);

    std::unique_ptr<LFOEditor> editor;
    calvet::ModulationMatrixState* matrix = nullptr;
    calvet::PluginState* pluginState = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LFOComponent)
};
