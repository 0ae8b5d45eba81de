#pragma once

#include "gui/synth/SequencerDisplay.h"
#include "gui/frame/ImageToggleButton.h"
#include "gui/frame/QuixComboBox.h"

class VardexAudioProcessor;

/** The "Sequencer" page: the sequencer's switches and knobs, the pattern files (".seq" in
    every sound pack's "Sequencer" folder) and the note grid in a vertically scrolling view.
    Menus are built by one function and applied by another, so tests drive both halves. */
class StepSequencerUI : public juce::Component,
                        public juce::Button::Listener,
                        public juce::Slider::Listener,
                        public calvet::SequencerSteps::Listener,
                        public SequencerDisplay::Listener,
                        private juce::Timer
{
public:
    StepSequencerUI();
    ~StepSequencerUI() override;

    /** Binds the page to the state's grid and parameters; once. */
    void attach (calvet::PluginState* state);

    /** Every pattern file of every sound pack (packs by path ignoring case, "FAVORITES" skipped). */
    void refreshPresetList();
    const juce::Array<juce::File>& getPresetFiles() const noexcept { return presetFiles; }
    /** The pattern menu: one sub-menu per pack, item k = preset file k - 1, the current one ticked. */
    juce::PopupMenu buildPresetMenu();
    /** Loads preset file itemId - 1, which then names the grid's pattern; 0 (dismissed)
        does nothing. */
    void applyPresetChoice (int itemId);
    /** Saves the grid into file, which then names its pattern, and lists it. */
    bool savePatternTo (const juce::File& file);

    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void sequenceLoaded() override;
    void noteDragged (const juce::MouseEvent&) override;
    void resized() override;
    void paint (juce::Graphics&) override;

    SequencerDisplay& getGrid() noexcept { return noteGrid; }
    juce::Viewport& getGridView() noexcept { return noteGridView; }
    juce::TextButton& getLoadButton() noexcept { return loadButton; }
    juce::Slider& getStepsKnob() noexcept { return stepsKnob; }
    calvet::ImageToggleButton& getLockButton() noexcept { return lockButton; }
    calvet::ImageToggleButton& getClearNotesButton() noexcept { return clearNotesButton; }
    juce::TextButton& getPreviousButton() noexcept { return previousButton; }
    juce::TextButton& getNextButton() noexcept { return nextButton; }
    juce::TextButton& getSaveButton() noexcept { return saveButton; }
    /** The position in the list of the pattern the grid holds: the file last chosen while it
        still names the grid's pattern, else the first file of that name, else -1. "<" and ">"
        step from there. */
    int getCurrentPresetIndex() const;

    /** Where "Save" starts: the "Sequencer" folder of the current pack
        (PluginState::getCurrentPackFolder), made on the first save into a pack without one.
        When it cannot be made (a file of that name stands there, or the pack cannot be
        written to), "Save" says why through showAlert and asks for no file. */
    juce::File sequencerFolderOfCurrentPack() const;
    /** Asks for the file to save to, starting in a folder; calls back with it, or not at all
        when cancelled. Unset: the native save dialog. Tests replace it. */
    using SaveFileChooser = std::function<void (const juce::File& startFolder, std::function<void (const juce::File&)> onChosen)>;
    SaveFileChooser chooseSaveFile;
    /** Tells the user why a save cannot go ahead: a message box; tests replace it. */
    std::function<void (const juce::String& title, const juce::String& message)> showAlert;

    /** One tick of the 100 ms timer: repaints when the running step moved. */
    void timerCallback() override;

private:
    void loadPresetAt (int index);
    /** Names the grid's pattern after file (under the grid's lock: a host may save meanwhile). */
    void nameGridAfter (const juce::File& file);
    void saveClicked();

    calvet::ImageToggleButton onOffButton;
    juce::Slider speedKnob, stepsKnob;
    juce::Label speedLabel, stepsLabel, arpModeLabel;
    calvet::QuixComboBox arpModeBox;
    calvet::ImageToggleButton retrigButton, lockButton, clearNotesButton, humanizeButton;
    juce::TextButton loadButton { "Load" }, previousButton { "<" }, nextButton { ">" }, saveButton { "Save" };
    juce::Viewport noteGridView;
    SequencerDisplay noteGrid;
    calvet::PluginState* pluginState = nullptr;
    calvet::SequencerSteps* steps = nullptr;
    VardexAudioProcessor* processor = nullptr;
    juce::Array<juce::File> presetFiles;
    int currentPresetIndex = -1;
    int lastShownStep = 0;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepSequencerUI)
};
