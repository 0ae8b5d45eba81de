#pragma once

#include "gui/effects/EffectComponent.h"
#include "gui/effects/EQDisplay.h"
#include "gui/frame/Knob.h"
#include "gui/frame/QuixComboBox.h"
#include "core/QuixAudioParameter.h"
#include <array>
#include <memory>

/** The four-band EQ's panel: the response display with a handle per band across the
    top (frequency left to right; gain, or for low- and high-pass bands the bandwidth,
    up and down), and per band a bandwidth knob and a type choice. The frequency and
    gain have no visible knob: hidden knobs carry their bindings and the handles show
    and edit them. The display follows every band parameter, so host changes and
    preset loads redraw it too. */
class MultiEQComponent : public EffectComponent,
                         public juce::Slider::Listener,
                         public juce::ComboBox::Listener,
                         public EQDisplay::Listener,
                         public calvet::QuixAudioParameter::Listener
{
public:
    static constexpr int numBands = 4;

    MultiEQComponent();
    ~MultiEQComponent() override;

    void attach (calvet::PluginState* state, juce::String rackId) override;
    void setModulationDisplays (juce::String) override {}

    void resized() override;
    void paint (juce::Graphics&) override;
    void sliderValueChanged (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void bandMoved (int band, float x, float y) override;
    void bandPressed (int band) override;
    void bandReleased (int band) override;
    void parameterChanged (calvet::QuixAudioParameter*) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    /** The type menu of a band (ticked: its current type) and applying its result. */
    juce::PopupMenu buildBandTypeMenu (int band);
    void applyBandType (int band, int chosenItemId);
    /** Opens the band's type menu at its handle, in the panel's look-and-feel, with the
        current type in view. */
    void showBandTypeMenu (int band);
    /** The empty child the open type menu is anchored to (null while none is open). */
    juce::Component* getBandMenuAnchor() const noexcept { return bandMenuAnchor.get(); }

    /** Sets every handle, band type and bandwidth of the display from the controls. */
    void updateDisplay();

    EQDisplay& getDisplay() noexcept { return display; }
    calvet::Knob& getFrequencyKnob (int band) noexcept { return *frequencyKnobs[band]; }
    calvet::Knob& getGainKnob (int band) noexcept { return *gainKnobs[band]; }
    calvet::Knob& getBandwidthKnob (int band) noexcept { return *bandwidthKnobs[band]; }
    calvet::QuixComboBox& getTypeBox (int band) noexcept { return *typeBoxes[band]; }

private:
    bool isPassBand (int band) const;
    int bandType (int band) const;
    double currentSampleRate() const;

    // What a handle's drag moves: its band's frequency and, by the band's type, its gain
    // or its bandwidth.
    enum HandleKnob { frequencyHandleKnob = 0, gainHandleKnob, bandwidthHandleKnob, numHandleKnobs };
    calvet::Knob& handleKnob (int band, HandleKnob which) const;
    /** Opens the host gesture of the held band's knob, unless it is open already. */
    void holdHandleKnob (HandleKnob which);
    /** Ends every gesture the held handle opened (release, a new press, the panel going). */
    void releaseHandle();

    juce::OwnedArray<calvet::Knob> bandwidthKnobs, frequencyKnobs, gainKnobs;
    juce::OwnedArray<calvet::QuixComboBox> typeBoxes;
    juce::OwnedArray<juce::Label> numberLabels, typeLabels, bandwidthLabels;
    EQDisplay display;
    juce::StringArray listenedIds;
    std::unique_ptr<juce::Component> bandMenuAnchor;
    int bandMenusShown = 0;
    // The band whose handle the left button holds (-1 for none) and, from the press to the
    // release, a drag of each hidden knob that the handle moves, so the host hears begin,
    // values, end as for a turned knob.
    int heldBand = -1;
    std::array<std::unique_ptr<juce::Slider::ScopedDragNotification>, numHandleKnobs> handleGestures;

    void removeBandMenuAnchor();
};
