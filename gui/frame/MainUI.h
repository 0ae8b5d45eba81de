#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "core/PluginState.h"
#include "effects/LevelMeter.h"
#include "gui/frame/Knob.h"
#include "gui/frame/MacroKnob.h"
#include "gui/frame/ImageToggleButton.h"
#include "gui/frame/QuixComboBox.h"
#include "gui/frame/TabbedScreen.h"
#include "gui/frame/NumberDragSlider.h"
#include "gui/frame/CurveSlider.h"
#include "gui/frame/MainUILayout.h"
#include "gui/synth/BottomTabbedScreen.h"
#include "gui/synth/FilterComponent.h"
#include "gui/synth/StepSequencerUI.h"
#include "gui/effects/MultiFXComponent.h"
#include "content/library/PresetBrowser.h"
#include "content/library/SettingsComponent.h"
#include "content/library/FindLibraryComponent.h"
#include "content/library/SettingsHost.h"
#include "content/library/Expansions.h"
#include "gui/synth/MultiStageEnvelopeComponent.h"
#include "gui/synth/OscPlusScreen.h"
#include "gui/frame/SkinImages.h"
#include "gui/synth/SampleCombo.h"
#include "gui/synth/WavetableEditor.h"
#include "gui/synth/WaveDisplaySelector.h"
#include "gui/synth/GateComponent.h"
#include <map>

using calvet::WaveDisplaySelector;

class VardexAudioProcessor;
class VardexMPESynthesiser;

/** The editor's whole content: every control of the synthesiser's front panel on one
    2000 x 1200 page, the centre pages (Osc+, sequencer, browser, effect racks, sound
    packs, settings) and the bottom modulator pages, at the fixed design coordinates of
    MainUILayout, scaled as a whole by the editor window.

    Member definitions are split by concern:
    - MainUI.cpp: construction, destruction, layout, painting, the animation switch;
    - MainUIButtons.cpp: the buttons it handles itself and preset saving;
    - MainUIBindings.cpp: parameter bindings, modulation rings, macro names, help texts;
    - MainUIModulationDrag.cpp: drag-and-drop modulation;
    - MainUISkin.cpp: skin images;
    - MainUIEvents.cpp: listener callbacks, the sample menu and the 15 Hz timer.

    Everything runs on the message thread. A state load may be announced from a host's
    own thread; those announcements are posted to the message thread before they touch
    a component. */
class MainUI : public juce::Component,
               public PresetBrowser::Listener,
               public TabbedScreen::Listener,
               public calvet::QuixAudioParameter::Listener,
               public juce::Slider::Listener,
               public ExpansionList::Listener,
               public juce::ComboBox::Listener,
               public juce::Button::Listener,
               public juce::Timer,
               public LevelMeter::Listener,
               public juce::TextEditor::Listener,
               public calvet::PluginState::Listener,
               public calvet::StringParameter::Listener,
               public WaveDisplaySelector::EditListener,
               public GateComponent::Listener,
               public SettingsHost,
               private juce::AsyncUpdater,
               private juce::FocusChangeListener
{
public:
    static constexpr int designWidth = MainUILayout::designWidth;
    static constexpr int designHeight = MainUILayout::designHeight;

    explicit MainUI (calvet::PluginState* state);
    ~MainUI() override;

    //==============================================================================
    // Layout and painting
    void resized() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;
    void setAnimationsDisabled (bool disabled) override;

    /** The child of the layout table with that name, or null. */
    juce::Component* findChild (const juce::String& name) const;
    /** True for the children of the layout table; any other child is a page laid over the screen. */
    bool isLayoutChild (const juce::Component& child) const;

    //==============================================================================
    // Buttons and presets
    void buttonClicked (juce::Button*) override;
    /** The folder a preset is saved in, from the state alone: the "Presets" folder of the
        sound pack "exp" names, then the state's bank when that is a category folder there
        (else the "Presets" folder itself); both names are checked like every saved name
        that becomes a path. */
    juce::File presetSaveFolder() const;
    /** Asks for the file a preset is saved as, starting in folder, and saves it there: the
        state's save dialog. Tests replace it. */
    std::function<void (const juce::File& folder)> savePresetInto;
    /** Tells the user why "Save" cannot go ahead (the folder it saves in cannot be made): a
        message box; tests replace it. */
    std::function<void (const juce::String& title, const juce::String& message)> showAlert;
    /** The next position when stepping through n wavetables by delta, or -1 at an end. */
    static int steppedWavetableIndex (int index, int delta, int count) noexcept;

    //==============================================================================
    // Bindings
    void attachParameters (const juce::String& upage);
    void bindModulationDisplays();
    void setKnobComponentIDs();
    void refreshMacroNames() override;
    void setTooltips();
    void applyPolyphonyRule();
    void textEditorReturnKeyPressed (juce::TextEditor&) override;

    //==============================================================================
    // Drag-and-drop modulation
    void fillModulationSources();
    void fillModulationDestinations();
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    //==============================================================================
    // Skin
    void loadSkinImages (const juce::String& skinPath) override;
    /** Whether the last skin load found a skin (else no control has a picture). */
    bool hasSkin() const noexcept { return skinFound; }
    /** Covers the screen with the finder page while there is nothing to show (no content
        folder, or no sound pack with a skin), saying which; removes it once there is. */
    void updateFinderPage();

    //==============================================================================
    // What the settings page and the content-folder finder ask of the main screen
    juce::Component* getHostComponent() override { return this; }
    /** Switches the editor's tooltip window, when the screen sits in an editor. */
    void setTooltipsDisabled (bool disabled) override;
    PresetBrowser* getPresetBrowser() override { return presetBrowser.get(); }
    SettingsComponent* getSettingsPage() override { return &settingsPage; }
    void setWavetableList (std::unique_ptr<juce::Array<juce::File>> files) override { wavetableFiles = std::move (files); }
    void contentLocated() override;

    //==============================================================================
    // Events
    void buildSampleMenu() override;
    void comboBoxChanged (juce::ComboBox*) override;
    void folderSelected (const juce::File& folder) override;
    void presetSelected (const juce::File& preset) override;
    void expansionClicked (const juce::String& name) override;
    void expansionListChanged() override;
    void tabChanged (TabbedScreen*, int index) override;
    void parameterChanged (calvet::QuixAudioParameter*) override;
    void sliderValueChanged (juce::Slider*) override;
    void editRequested (WaveDisplaySelector*) override;
    void waveSelected (WaveDisplaySelector*) override;
    /** An Osc+ position bar edit previews its frame on the oscillator's wave display and
        puts the display back where it was when the edit ends. */
    void gateEditStarted (GateComponent*) override;
    void gateEditEnded (GateComponent*) override;
    void gateValueChanged (GateComponent*, float value) override;
    void levelsChanged (float left, float right) override;
    void stateAboutToLoad() override;
    void stateLoaded() override;
    void hostStateRestored() override;
    /** Shows what the state holds in the controls that no parameter binding keeps in step:
        the sound-pack button and the sound-pack page, the browser's pack, category and
        preset, the preset and sample boxes and the macro names. Writes nothing. With
        rescan the browser reads its folders again even where its pack and category stay. */
    void showLoadedState (bool rescan);
    void timerCallback() override;
    /** The rainbow step of the timer: while "Rainbow Mode" is on, the key-down and
        modulation-ring colours of the look-and-feel are the colour page's main and
        modulation colours with their hue raised by the output level; on the first tick
        after it goes off, the page's own colours again. */
    void updateRainbowColours();
    /** base with level added to its hue (wrapping past 1); saturation, brightness and
        alpha kept. A level that is not finite shifts nothing. */
    static juce::Colour rainbowColour (juce::Colour base, float level) noexcept;
    /** The meter reading for a linear level: dB, raised to at least -46. */
    static double meterValueFor (float level) noexcept;
    /** The parameters each filter panel's display listens to (filter 1, filter 2). */
    static const char* const filterDisplayParameters[2][4];
    /** Called by the sample combo after a drop copied and loaded a sample. */
    void sampleDropped (const juce::File& sample);
    /** "samNa" written outside a load on the message thread (a chosen sample's load ended, or
        "---" chosen): the sample box shows the sample the state names. */
    void stringParameterChanged (const juce::String& id, const juce::String& value) override;
    /** The sample box shows the sample the state names (not the item last picked). */
    void showSampleName();

    calvet::PluginState* getState() const noexcept { return state; }
    const juce::StringArray& getSampleMenuPaths() const noexcept { return sampleMenuPaths; }

    //==============================================================================
    // State and members (public so the editor, the pages and the tests can reach them)
    calvet::PluginState* state;
    VardexAudioProcessor* processor = nullptr;
    VardexMPESynthesiser* synth = nullptr;
    std::unique_ptr<juce::Array<juce::File>> wavetableFiles;
    int oscAWavetableIndex = 0, oscBWavetableIndex = 0;
    juce::Image backgroundImage, makerLogo, productLogo;
    juce::File backgroundFile;
    bool skinFound = false;
    std::unique_ptr<juce::GlowEffect> dragGlow;
    juce::StringArray sampleMenuPaths;
    /** The preset names the preset box's items were made from, in item order (IDs from 1). */
    juce::StringArray presetComboNames;
    bool macroNamesPending = false;
    bool morphPreviewActive[2] = { false, false }; ///< an Osc+ position edit is previewing on display A / B
    juce::StringArray modulationSourceIds, modulationDestinationIds;

    // Drag state
    bool dragArmed = false, dragInProgress = false;
    int dragSourceIndex = 0;
    juce::Point<int> dragStart, dragCurrent;
    juce::Rectangle<int> lastCableArea;
    juce::Component* highlightedTarget = nullptr;

    // Pages
    TabbedScreen centreTabs, effectTabs;
    BottomTabbedScreen bottomTabs;
    OscPlusScreen oscPlusPage;
    StepSequencerUI sequencerPage;
    std::unique_ptr<PresetBrowser> presetBrowser;
    MultiFXComponent effectRack1Panel, effectRack2Panel;
    Expansions expansionsPage;
    SettingsComponent settingsPage;
    std::unique_ptr<FindLibraryComponent> findLibraryPage;

    // Children
    FilterComponent filter2Panel { "Filter 2" }, filter1Panel { "Filter 1" };
    WaveDisplaySelector oscAWaveDisplay, oscBWaveDisplay;
    calvet::Knob oscAPositionKnob, ampAttackKnob, ampDecayKnob, ampSustainKnob, ampReleaseKnob, volumeKnob,
                 oscAVoicesKnob, oscADetuneKnob, oscASpreadKnob, oscALevelKnob,
                 oscBPositionKnob, oscBVoicesKnob, oscBDetuneKnob, oscBSpreadKnob, oscBPanKnob, oscBLevelKnob,
                 subDriveKnob, subLevelKnob, sampleColourKnob, sampleLevelKnob, driveKnob,
                 oscAFilterMixKnob, oscBFilterMixKnob, sampleFilterMixKnob, subFilterMixKnob,
                 oscAPanKnob, oscAPhaseKnob, oscBPhaseKnob, oscAPitchKnob, oscBPitchKnob,
                 ampEnvelopeZoomKnob, fmAmountKnob, portamentoKnob, pitchWheelKnob, modWheelKnob,
                 leftMeter, rightMeter;
    MacroKnob macro1Knob, macro2Knob, macro3Knob;
    std::unique_ptr<calvet::MultiStageEnvelopeComponent> ampEnvelopePanel;
    calvet::QuixComboBox subOctaveCombo { juce::String() }, presetCombo { juce::String() };
    juce::Slider routingSlider;
    calvet::ImageToggleButton filter1TabButton, filter2TabButton, subOnButton, sampleOnButton, monoButton,
                              legatoButton, expansionButton, previousPresetButton, nextPresetButton,
                              savePresetButton, oscAInvertButton, oscARetrigButton, oscAOnButton,
                              oscBInvertButton, oscBRetrigButton, oscBOnButton,
                              oscAPreviousWavetableButton, oscANextWavetableButton,
                              oscBPreviousWavetableButton, oscBNextWavetableButton,
                              oscAWavetableMenuButton, oscBWavetableMenuButton,
                              glideAlwaysButton, velocityButton,
                              sampleColourButton, sampleKeytrackButton, sampleLoopButton, sampleRetrigButton;
    NumberDragSlider polyphonySlider, pitchRangeSlider, samplePitchSlider;
    CurveSlider velocityCurveSlider;
    juce::TextEditor macro1NameEditor, macro2NameEditor, macro3NameEditor;
    SampleCombo sampleCombo { this };
    /** The wavetable editor laid over the screen, or null: one at most, replaced by the next
        edit request. Declared last so it goes before the knob and the models it points at. */
    std::unique_ptr<WavetableEditor> wavetableEditor;

private:
    void registerChildren();
    void applyAccentColour();
    void showMacroNames();
    void colourMacroNames();
    /** True for a macro-name editor and what lies inside it. */
    bool isMacroNameEditor (const juce::Component*) const;
    /** Keeps what had the keyboard focus before a macro name was edited. */
    void globalFocusChanged (juce::Component* focused) override;
    void restoreFilterTab();
    void applySkin (const SkinImages::Images&);
    void refillPresetCombo();
    void handleAsyncUpdate() override;
    /** The sound pack the state names, on the pack button and the sound-pack page. */
    void showPack();
    void showWavetableMenu (int oscillator);
    /** Loads the list's wavetable at index (the wavetable menu's answer; -1 = dismissed). */
    void applyWavetableChoice (int oscillator, int index);
    void stepWavetable (int oscillator, int delta);
    void applyAfterPresetLoad();
    void endDrag();
    void setRainbowColours (juce::Colour keyDown, juce::Colour modulationRing);
    static juce::Point<int> positionIn (const juce::MouseEvent&, juce::Component& target);

    std::map<juce::String, juce::Component*> childrenByName;
    /** The component of this screen that had the keyboard focus before a macro name took it
        (the on-screen keyboard, typically), given it back when Return ends the edit. */
    juce::Component::SafePointer<juce::Component> focusBeforeNameEdit;
    juce::Array<calvet::Knob*> animatedKnobs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainUI)
};
