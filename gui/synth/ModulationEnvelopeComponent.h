#pragma once

#include "gui/synth/ModulationEnvelopeDisplay.h"
#include "core/BPMAndTimeSignature.h"

namespace calvet
{

/** The editor of one modulation envelope: its display with a scroll bar, the Sync, Mode,
    Trigger and Polarity choices, and a preset row (name, "<", ">", "Save") whose buttons
    only tell the listeners (the bottom tab set lists, chooses and names the files).

    It reads and writes the envelope preset files (".modEnv": one XML element, the tag being
    the envelope's ID, which a reader ignores). Files come from sound packs, so a file is
    checked as a whole before anything is taken from it; a file that fails the check is
    refused and the current shape kept. Message thread only. */
class ModulationEnvelopeComponent : public juce::Component,
                                    private juce::ScrollBar::Listener,
                                    private juce::Slider::Listener,
                                    private ModulationEnvelopeDisplay::Listener,
                                    private EnvelopeStages::Listener,
                                    private BPMAndTimeSignature::Listener,
                                    private juce::Button::Listener,
                                    private juce::ComboBox::Listener
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void presetButtonClicked (ModulationEnvelopeComponent*) = 0;
        virtual void saveClicked (ModulationEnvelopeComponent*) = 0;
        virtual void previousClicked (ModulationEnvelopeComponent*) = 0;
        virtual void nextClicked (ModulationEnvelopeComponent*) = 0;
    };

    ModulationEnvelopeComponent();
    ~ModulationEnvelopeComponent() override;

    /** Binds the panel to its envelope ("mEn1" .. "mEn3"); once. */
    void setEnvelope (EnvelopeStages* envelopeToEdit);
    EnvelopeStages* getEnvelope() const noexcept { return envelope; }

    /** From now on the Trigger box shows the parameter it was bound to (the trigger the
        voices play) and no longer the envelope's own copy, which is only saved with the
        shape; a preset file's trigger then reaches the parameter as the user's choice. */
    void showTriggerOfParameter() noexcept { triggerFromParameter = true; }

    /** Shows that many bars across the display. */
    void setVisibleSpan (float bars);
    /** The zoom knob's value (bars across the display). */
    void setZoom (float zoom) { setVisibleSpan (zoom); }

    void addListener (Listener*);
    void removeListener (Listener*);

    /** Writes the envelope as a preset file and names the preset after the file. False when
        the file cannot be written; then nothing changes. */
    bool savePreset (const juce::File& file);
    /** Reads a preset file into the envelope. False, with the envelope, name and choices
        unchanged, for a missing or unreadable file or one that fails isValidPreset. */
    bool loadPreset (const juce::File& file);

    /** What a preset must hold before it is loaded: four point lists of one length (at
        least 2, at most what the envelope stores) of finite numbers, times >= 0, levels
        0..1, curve types 0..3, loop start within the points, loop end -1 or within them,
        and mode, polarity, grid and trigger in range. Missing settings are allowed (the
        reader's defaults apply). */
    static bool isValidPreset (const juce::XmlElement&);
    /** The preset name for a file: its name without the extension. */
    static juce::String presetNameFor (const juce::File& file);

    const juce::String& getPresetName() const noexcept { return presetName; }

    ModulationEnvelopeDisplay& getDisplay() noexcept { return display; }
    juce::ComboBox& getTriggerBox() noexcept { return triggerBox; }
    juce::ComboBox& getSyncBox() noexcept { return syncBox; }
    juce::ComboBox& getModeBox() noexcept { return modeBox; }
    juce::ComboBox& getPolarityBox() noexcept { return polarityBox; }
    juce::TextButton& getPresetButton() noexcept { return presetButton; }
    juce::TextButton& getSaveButton() noexcept { return saveButton; }
    juce::TextButton& getPreviousButton() noexcept { return previousButton; }
    juce::TextButton& getNextButton() noexcept { return nextButton; }
    juce::ScrollBar& getScrollBar() noexcept { return scrollBar; }

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseExit (const juce::MouseEvent&) override;

    // Listener callbacks, public so owners and tests can drive them as the widgets do.
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;
    void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;
    void pointDragged (int, float, float) override {}
    void pointDraggedTo (int pointIndex, int mouseX, int mouseY) override;
    void envelopeChanged (const juce::String& id) override;
    void tempoChanged (double bpm, int numerator, int denominator) override;
    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override;

private:
    void selectBoxesFromEnvelope (juce::NotificationType);
    /** The display's grid for a Sync choice (0 = Free). */
    void showGrid (int index);
    void setPresetName (const juce::String& name);

    juce::ComboBox triggerBox;
    bool triggerFromParameter = false;
    juce::TextButton presetButton;
    juce::Array<Listener*> listeners;
    juce::String presetName { "Default" };
    int lastDragX = 0;
    ModulationEnvelopeDisplay display;
    EnvelopeStages* envelope = nullptr;
    juce::ScrollBar scrollBar { false };
    juce::Label syncLabel;
    juce::ComboBox syncBox;
    juce::Label modeLabel;
    juce::ComboBox modeBox;
    juce::Label triggerLabel;
    juce::TextButton nextButton { ">" }, previousButton { "<" };
    juce::Label polarityLabel;
    juce::ComboBox polarityBox;
    juce::TextButton saveButton { "Save" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationEnvelopeComponent)
};

} // namespace calvet
