#include "gui/frame/MainUI.h"
#include "gui/frame/CalvetDefaultLookAndFeel.h"
#include "gui/frame/DisplayName.h"
#include "core/ParameterIDs.h"
#include "core/VardexAudioProcessor.h"
#include "content/SampleLocation.h"
#include "gui/frame/EditorImages.h"
#include "gui/frame/PackSaveFolder.h"
#include "gui/frame/VardexAudioProcessorEditor.h"
#include <algorithm>

namespace
{
int propertyAsInt (const calvet::PluginState& state, const char* name)
{
    const auto value = state.getProperty (name);
    return value.isVoid() ? 0 : (int) value;
}

} // namespace

MainUI::MainUI (calvet::PluginState* s)
    : state (s)
{
    savePresetInto = [this] (const juce::File& folder) { state->savePresetAs (folder); };
    showAlert = calvet::PackSaveFolder::showWarning;

    // 1-2: listen to state loads first, so nothing the construction triggers is missed.
    state->addListener (this);
    state->addStringParameterListener (ParameterIDs::samNa, this);

    // 3
    processor = dynamic_cast<VardexAudioProcessor*> (state->getOwner());
    synth = processor != nullptr ? &processor->getSynthesiser() : nullptr;

    ampEnvelopePanel = std::make_unique<calvet::MultiStageEnvelopeComponent> (*state->getEnvelopeStages (ParameterIDs::maEn));

    // 4: the children of the table, in its order (later ones lie above earlier ones).
    registerChildren();
    for (const auto& child : MainUILayout::children())
    {
        auto* component = childrenByName.at (child.name);
        component->setName (child.name);
        if (child.kind == MainUILayout::Kind::hiddenSlider)
            addChildComponent (component);
        else
            addAndMakeVisible (component);
    }

    oscAWaveDisplay.addEditListener (this);
    oscBWaveDisplay.addEditListener (this);

    subOctaveCombo.setEditableText (false);
    subOctaveCombo.setJustificationType (juce::Justification::centredLeft);
    subOctaveCombo.setTextWhenNothingSelected ({});
    subOctaveCombo.setTextWhenNoChoicesAvailable (juce::translate ("(no choices)"));
    const auto octaves = MainUILayout::subOctaveItems();
    for (int i = 0; i < octaves.size(); ++i)
        subOctaveCombo.addItem (octaves[i], i + 1);
    subOctaveCombo.addListener (this);
    subOctaveCombo.setDrawOutline (false);

    presetCombo.setEditableText (false);
    presetCombo.setJustificationType (juce::Justification::centredLeft);
    presetCombo.setTextWhenNothingSelected ({});
    presetCombo.setTextWhenNoChoicesAvailable (juce::translate ("Select a Category (Bank) from the browser"));
    presetCombo.addListener (this);
    presetCombo.setGlowOnHover (true);

    routingSlider.setSliderStyle (juce::Slider::LinearVertical);
    routingSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    routingSlider.setAlwaysOnTop (true);

    for (const auto& child : MainUILayout::children())
        if (child.handledByMainScreen)
            if (auto* button = dynamic_cast<juce::Button*> (childrenByName.at (child.name)))
                button->addListener (this);

    expansionButton.setToggleState (true, juce::dontSendNotification);
    expansionButton.setClickingTogglesState (false);

    sampleCombo.setPluginState (state);
    sampleCombo.setEditableText (false);
    sampleCombo.setJustificationType (juce::Justification::centredLeft);
    sampleCombo.setTextWhenNothingSelected ({});
    sampleCombo.setTextWhenNoChoicesAvailable (juce::translate ("No Samples!"));
    sampleCombo.addListener (this);
    sampleCombo.setDrawOutline (false);
    sampleCombo.setGlowOnHover (true);
    if (processor != nullptr)
        sampleCombo.setProgressValue (&processor->getSampleSource().progress);
    showSampleName();

    sampleColourButton.setButtonText ("Colour");
    sampleKeytrackButton.setButtonText ("Keytrack");
    sampleLoopButton.setButtonText ("Loop");
    sampleRetrigButton.setButtonText ("Retrig");
    samplePitchSlider.setRange (-24.0, 24.0, 0.0);

    // 5
    for (auto* editor : { &macro1NameEditor, &macro2NameEditor, &macro3NameEditor })
    {
        editor->setFont (juce::Font (20.0f));
        editor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        editor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        editor->addListener (this);
    }
    juce::Desktop::getInstance().addFocusChangeListener (this);

    // 6
    ampEnvelopePanel->setCompactLayout();
    ampEnvelopePanel->hideKnobs();
    ampEnvelopePanel->attachKnobs (&ampAttackKnob, nullptr, &ampDecayKnob, &ampSustainKnob, &ampReleaseKnob);

    // The names by which vardex-snapshot opens these tabs ("centre:Effects", "racks:Effect Rack 2").
    centreTabs.getProperties().set ("page", "centre");
    effectTabs.getProperties().set ("page", "racks");
    bottomTabs.getProperties().set ("page", "bottom");

    // 7: restoring the tab must not write the property back, so listen only afterwards.
    effectTabs.layout = 1;
    effectTabs.barProportion = 0.08f;
    effectTabs.addTab ("Effect Rack 1", &effectRack1Panel, false);
    effectTabs.addTab ("Effect Rack 2", &effectRack2Panel, false);
    effectTabs.setCurrentTab (propertyAsInt (*state, "currentEffectRackTab"));
    effectTabs.addListener (this);

    // 8-9: the centre pages.
    const auto& expansions = state->getPresetFolder();
    const auto pack = state->getCurrentPackFolder();
    centreTabs.addTab ("Osc +", &oscPlusPage, false);
    centreTabs.addTab ("Sequencer", &sequencerPage, false);
    const auto builtInStar = EditorImages::favouriteStar();
    presetBrowser = std::make_unique<PresetBrowser> (pack.getChildFile ("Presets"),
                                                     expansions.getChildFile ("Favorites/Presets"),
                                                     &builtInStar, state->getBankName(), state->getPresetName());
    centreTabs.addTab ("Browser", presetBrowser.get(), false);
    centreTabs.addTab ("Effects", &effectTabs, false);
    presetBrowser->setFileExtension (".vardexPreset");
    bottomTabs.setupTabs (state, this);
    bottomTabs.addListener (this);
    centreTabs.addTab ("Expansions", &expansionsPage, true);
    centreTabs.addTab ("Settings", &settingsPage, false);

    // 10
    expansionsPage.attach (state);
    settingsPage.setup (state, this);
    expansionsPage.addListener (this);
    showPack();

    // 11
    centreTabs.getProperties().set ("page", "centre");
    bottomTabs.getProperties().set ("page", "bottom");
    effectTabs.getProperties().set ("page", "racks");
    centreTabs.setCurrentTab (propertyAsInt (*state, "centerTab"));
    centreTabs.addListener (this);
    centreTabs.layout = 0;
    centreTabs.barProportion = 0.074f;
    centreTabs.contentMargin = 0.02f;

    // 12-13
    sequencerPage.attach (state);
    presetBrowser->addListener (this);
    oscPlusPage.attach (state);
    oscPlusPage.addOscAMorphListener (this);
    oscPlusPage.addOscBMorphListener (this);

    // 14
    state->addListenerToAllParameters (this);

    // 15
    effectRack1Panel.attach (state, "efRa");
    effectRack2Panel.attach (state, "efRa2");
    effectRack1Panel.showEffect (propertyAsInt (*state, "effectTab"));
    effectRack2Panel.showEffect (propertyAsInt (*state, "effect2Tab"));

    // 16
    for (auto* b : { &nextPresetButton, &previousPresetButton, &savePresetButton, &oscAWavetableMenuButton,
                     &oscBWavetableMenuButton, &oscAPreviousWavetableButton, &oscANextWavetableButton,
                     &oscBPreviousWavetableButton, &oscBNextWavetableButton })
        b->setClickingTogglesState (false);

    // 17-18
    expansionButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    expansionButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    applyAccentColour();
    // The meters rest at silence until the first level arrives (a slider starts at 0, which
    // here is 0 dB: full bars on an editor opened before any sound).
    for (auto* meter : { &leftMeter, &rightMeter })
    {
        meter->setRange (-46.0, 1.0, 0.0);
        meter->setValue (meterValueFor (0.0f), juce::dontSendNotification);
    }

    // 19
    for (const auto& child : MainUILayout::children())
        if (child.isKnob())
            if (auto* knob = dynamic_cast<calvet::Knob*> (childrenByName.at (child.name)))
            {
                knob->setFilmStripMargin (child.filmStripMargin);
                animatedKnobs.add (knob);
            }

    for (auto* knob : { &pitchWheelKnob, &modWheelKnob })
        knob->setSliderStyle (juce::Slider::LinearVertical);
    for (auto* knob : { &leftMeter, &rightMeter })
    {
        knob->setSliderStyle (juce::Slider::LinearBarVertical);
        knob->setInterceptsMouseClicks (false, false);
    }
    // The knobs keep the vertical rotary drag they are built with: up raises the value,
    // whichever way the mouse drifts sideways.
    for (auto* k : animatedKnobs)
        k->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    for (auto* k : { &pitchWheelKnob, &modWheelKnob, &leftMeter, &rightMeter })
        k->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);

    // 20
    setSize (MainUILayout::designWidth, MainUILayout::designHeight);

    // 21-22
    macro1Knob.getProperties().set ("Source", "mac1");
    macro2Knob.getProperties().set ("Source", "mac2");
    macro3Knob.getProperties().set ("Source", "mac3");
    refreshMacroNames();

    // 23
    oscAWaveDisplay.setPluginState (state);
    oscAWaveDisplay.setPositionSlider (&oscAPositionKnob);
    oscBWaveDisplay.setPluginState (state);
    oscBWaveDisplay.setPositionSlider (&oscBPositionKnob);
    oscAWaveDisplay.enableThumbnailMenu();
    oscBWaveDisplay.enableThumbnailMenu();

    // 24-25
    attachParameters (state->getProperty (ParameterIDs::upage).toString());
    state->attachSlider (ParameterIDs::vol, &volumeKnob);
    // Binding does not announce the restored values: the displays take them as they stand.
    oscAWaveDisplay.startPhase = (float) oscAPhaseKnob.getValue();
    oscBWaveDisplay.startPhase = (float) oscBPhaseKnob.getValue();
    oscAWaveDisplay.inverted = oscAInvertButton.getToggleState();
    oscBWaveDisplay.inverted = oscBInvertButton.getToggleState();

    // 26
    sampleMenuPaths.ensureStorageAllocated (1000);
    presetCombo.setDrawOutline (false);
    buildSampleMenu();

    // 27
    filter1TabButton.setButtonText ("1");
    filter2TabButton.setButtonText ("2");
    filter1TabButton.setRadioGroupId (1);
    filter2TabButton.setRadioGroupId (1);
    restoreFilterTab();

    // 28
    bindModulationDisplays();

    // 29
    ampEnvelopeZoomKnob.setRange (1.0, 8.0, 0.0);
    ampEnvelopeZoomKnob.setValue ((double) state->getProperty ("mainEnvZoom"), juce::sendNotificationAsync);
    ampEnvelopeZoomKnob.addListener (this);
    // The phase knobs move where the oscillator displays start their drawn cycle.
    oscAPhaseKnob.addListener (this);
    oscBPhaseKnob.addListener (this);

    // 30
    ampAttackKnob.setRange (0.0, 8.0, 0.0);
    ampDecayKnob.setRange (0.0, 8.0, 0.0);
    ampReleaseKnob.setRange (0.001, 8.0, 0.0);
    for (auto* k : { &ampAttackKnob, &ampDecayKnob, &ampSustainKnob, &ampReleaseKnob })
        k->setSkewFactor (0.5, false);

    // 31-32
    pitchWheelKnob.setSpringLoaded (true);
    fillModulationSources();
    fillModulationDestinations();
    setKnobComponentIDs();

    // 33-35
    dragGlow = std::make_unique<juce::GlowEffect>();
    loadSkinImages (settingsPage.getSkinPath());
    makerLogo = EditorImages::makerWordMark();
    productLogo = EditorImages::productWordMark();
    settingsPage.setLogoImages (&productLogo, &makerLogo);

    // 36-37
    wavetableFiles = SampleLocation::findExpansionWavetables (expansions);
    if (auto* meter = state->getLevelMeter ("Meter"))
        meter->addListener (this);

    // 38-40
    setTooltips();
    sampleRetrigButton.setVisible (false);
    startTimerHz (15);

    // The settings page applied the saved animation switch while it was set up, before the
    // knobs were gathered; apply it again now that every animated child exists, either way
    // (switched on, the knobs leave the period they were built with for the animated one).
    setAnimationsDisabled (settingsPage.getGeneralTab().animationsButton.getToggleState());

    // 41-43: the browser, made before it knew the preset files' extension, reads the state's
    // pack and category again; the boxes show the state too (nothing is written: the bank
    // stays as the state holds it).
    showLoadedState (true);
    if (processor != nullptr)
        processor->mainScreenOpen = true;
    macroNamesPending = true;

    // 44
    updateFinderPage();
}

void MainUI::updateFinderPage()
{
    // With no content folder, or none of its sound packs (so no skin), no control would
    // have a picture: the finder page covers the screen and says why, instead of an
    // editor that shows nothing and still works blind.
    using Reason = FindLibraryComponent::Reason;
    const bool contentMissing = state->isDataFolderMissing();
    if (! contentMissing && skinFound)
    {
        if (findLibraryPage != nullptr)
            removeChildComponent (findLibraryPage.get());
        return;
    }

    if (findLibraryPage == nullptr)
    {
        findLibraryPage = std::make_unique<FindLibraryComponent>();
        findLibraryPage->setPluginState (state);
        findLibraryPage->setHost (this);
    }
    // Without a skin: the packs are gone, or they are there and hold none.
    const auto reason = contentMissing ? Reason::contentFolderMissing
                        : FindLibraryComponent::holdsSoundPacks (state->getPresetFolder()) ? Reason::skinsMissing
                                                                                           : Reason::soundPacksMissing;
    findLibraryPage->setReason (reason);
    addAndMakeVisible (*findLibraryPage);
    findLibraryPage->setBounds (0, 0, MainUILayout::designWidth, MainUILayout::designHeight);
}

void MainUI::contentLocated()
{
    // The sound-pack page lists the packs of the folder now located and unzips into it
    // (no pack job can be running: the page covered the screen since the screen was made).
    auto& packs = expansionsPage.getList();
    if (! packs.getWorker().isBusy())
        packs.getWorker().setExpansionsRoot (state->getPresetFolder());
    packs.refresh (false);
    // The browser was given its new roots after the patch was shown: it shows the state's
    // pack, category and preset again, from the located folder.
    showLoadedState (true);
    updateFinderPage();
}

MainUI::~MainUI()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    cancelPendingUpdate();
    if (processor != nullptr)
        processor->mainScreenOpen = false;

    for (int f = 0; f < 2; ++f)
        for (const auto* id : filterDisplayParameters[f])
            state->removeParameterListener (id, &(f == 0 ? filter1Panel : filter2Panel).display);

    for (auto* parameter : state->getParameters())
    {
        parameter->detachControls();
        parameter->removeListener (this);
    }

    if (auto* meter = state->getLevelMeter ("Meter"))
        meter->removeListener (this);
    state->removeStringParameterListener (ParameterIDs::samNa, this);
    state->removeListener (this);

    stopTimer();
    // The look-and-feel outlives the screen: leave it with the colour page's colours.
    if (settingsPage.rainbowActive)
        setRainbowColours (settingsPage.getMainColour(), settingsPage.getModulationColour());
    if (highlightedTarget != nullptr)
        highlightedTarget->setComponentEffect (nullptr);
    centreTabs.removeListener (this);
    bottomTabs.removeListener (this);
    effectTabs.removeListener (this);
    if (presetBrowser != nullptr)
        presetBrowser->removeListener (this);
}

void MainUI::registerChildren()
{
    childrenByName = {
        { "centreTabs", &centreTabs }, { "filter2Panel", &filter2Panel }, { "filter1Panel", &filter1Panel },
        { "oscAWaveDisplay", &oscAWaveDisplay }, { "oscAPositionKnob", &oscAPositionKnob },
        { "ampAttackKnob", &ampAttackKnob }, { "ampDecayKnob", &ampDecayKnob }, { "ampSustainKnob", &ampSustainKnob },
        { "ampReleaseKnob", &ampReleaseKnob }, { "volumeKnob", &volumeKnob }, { "oscAVoicesKnob", &oscAVoicesKnob },
        { "oscADetuneKnob", &oscADetuneKnob }, { "oscASpreadKnob", &oscASpreadKnob }, { "oscALevelKnob", &oscALevelKnob },
        { "oscBWaveDisplay", &oscBWaveDisplay }, { "oscBPositionKnob", &oscBPositionKnob },
        { "oscBVoicesKnob", &oscBVoicesKnob }, { "oscBDetuneKnob", &oscBDetuneKnob }, { "oscBSpreadKnob", &oscBSpreadKnob },
        { "oscBPanKnob", &oscBPanKnob }, { "oscBLevelKnob", &oscBLevelKnob }, { "ampEnvelopePanel", ampEnvelopePanel.get() },
        { "subOctaveCombo", &subOctaveCombo }, { "subDriveKnob", &subDriveKnob }, { "subLevelKnob", &subLevelKnob },
        { "sampleColourKnob", &sampleColourKnob }, { "sampleLevelKnob", &sampleLevelKnob }, { "presetCombo", &presetCombo },
        { "driveKnob", &driveKnob }, { "bottomTabs", &bottomTabs }, { "oscAFilterMixKnob", &oscAFilterMixKnob },
        { "oscBFilterMixKnob", &oscBFilterMixKnob }, { "sampleFilterMixKnob", &sampleFilterMixKnob },
        { "subFilterMixKnob", &subFilterMixKnob }, { "oscAPanKnob", &oscAPanKnob }, { "oscAPhaseKnob", &oscAPhaseKnob },
        { "oscBPhaseKnob", &oscBPhaseKnob }, { "filter1TabButton", &filter1TabButton }, { "filter2TabButton", &filter2TabButton },
        { "routingSlider", &routingSlider }, { "oscAPitchKnob", &oscAPitchKnob }, { "oscBPitchKnob", &oscBPitchKnob },
        { "ampEnvelopeZoomKnob", &ampEnvelopeZoomKnob }, { "fmAmountKnob", &fmAmountKnob },
        { "macro1Knob", &macro1Knob }, { "macro2Knob", &macro2Knob }, { "macro3Knob", &macro3Knob },
        { "subOnButton", &subOnButton }, { "sampleOnButton", &sampleOnButton }, { "portamentoKnob", &portamentoKnob },
        { "pitchWheelKnob", &pitchWheelKnob }, { "modWheelKnob", &modWheelKnob }, { "monoButton", &monoButton },
        { "legatoButton", &legatoButton }, { "expansionButton", &expansionButton },
        { "previousPresetButton", &previousPresetButton }, { "nextPresetButton", &nextPresetButton },
        { "savePresetButton", &savePresetButton }, { "oscAInvertButton", &oscAInvertButton },
        { "oscARetrigButton", &oscARetrigButton }, { "oscAOnButton", &oscAOnButton },
        { "oscBInvertButton", &oscBInvertButton }, { "oscBRetrigButton", &oscBRetrigButton }, { "oscBOnButton", &oscBOnButton },
        { "oscAPreviousWavetableButton", &oscAPreviousWavetableButton }, { "oscANextWavetableButton", &oscANextWavetableButton },
        { "oscBPreviousWavetableButton", &oscBPreviousWavetableButton }, { "oscBNextWavetableButton", &oscBNextWavetableButton },
        { "oscAWavetableMenuButton", &oscAWavetableMenuButton }, { "oscBWavetableMenuButton", &oscBWavetableMenuButton },
        { "leftMeter", &leftMeter }, { "rightMeter", &rightMeter }, { "polyphonySlider", &polyphonySlider },
        { "pitchRangeSlider", &pitchRangeSlider }, { "glideAlwaysButton", &glideAlwaysButton },
        { "velocityButton", &velocityButton }, { "velocityCurveSlider", &velocityCurveSlider },
        { "macro1NameEditor", &macro1NameEditor }, { "macro2NameEditor", &macro2NameEditor },
        { "macro3NameEditor", &macro3NameEditor }, { "sampleCombo", &sampleCombo },
        { "sampleColourButton", &sampleColourButton }, { "sampleKeytrackButton", &sampleKeytrackButton },
        { "sampleLoopButton", &sampleLoopButton }, { "sampleRetrigButton", &sampleRetrigButton },
        { "samplePitchSlider", &samplePitchSlider },
    };
    jassert (childrenByName.size() == MainUILayout::children().size());
}

juce::Component* MainUI::findChild (const juce::String& name) const
{
    const auto it = childrenByName.find (name);
    return it == childrenByName.end() ? nullptr : it->second;
}

bool MainUI::isLayoutChild (const juce::Component& child) const
{
    // By identity: a child's name may change (the macro knobs take the names the user types).
    return std::any_of (childrenByName.begin(), childrenByName.end(),
                        [&child] (const auto& entry) { return entry.second == &child; });
}

void MainUI::restoreFilterTab()
{
    // Any non-zero stored tab shows filter 2; the click handler shows the panel.
    auto& button = propertyAsInt (*state, "filterTab") != 0 ? filter2TabButton : filter1TabButton;
    button.setToggleState (true, juce::sendNotificationSync);
    buttonClicked (&button);
}

void MainUI::resized()
{
    for (const auto& child : MainUILayout::children())
        if (child.hasBounds())
            childrenByName.at (child.name)->setBounds (child.bounds);
}

void MainUI::paint (juce::Graphics& g)
{
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);

    const auto clip = g.getClipBounds();
    if (backgroundImage.isValid() && backgroundImage.getBounds() != getLocalBounds())
    {
        // A picture drawn for another density (the half-size one, chosen where the screen
        // reports no scale) covers the whole screen, not a corner of it.
        g.drawImage (backgroundImage, getLocalBounds().toFloat());
    }
    else if (backgroundImage.isValid() && ! clip.isEmpty())
    {
        const auto area = clip.getIntersection (backgroundImage.getBounds());
        if (! area.isEmpty())
            g.drawImageAt (backgroundImage.getClippedImage (area), area.getX(), area.getY());
    }
    else if (! backgroundImage.isValid())
    {
        g.fillAll (juce::Colour (0xffe9eaec));
    }

    if (macroNamesPending)
    {
        macroNamesPending = false;
        showMacroNames();
    }
}

// The sound-pack button's text shows in the accent colour. That colour comes from the
// look-and-feel, which changes when the screen is put into the editor, when the editor
// changes its look-and-feel, and when the colour page sets a new main colour (it then
// asks for the macro names to be refreshed).
void MainUI::applyAccentColour()
{
    const auto accent = findColour (calvet::CalvetDefaultLookAndFeel::accentColourId, true);
    if (expansionButton.findColour (juce::ToggleButton::textColourId) != accent)
        expansionButton.setColour (juce::ToggleButton::textColourId, accent);
}

void MainUI::lookAndFeelChanged()
{
    applyAccentColour();
    colourMacroNames();
}

void MainUI::parentHierarchyChanged()
{
    applyAccentColour();
    colourMacroNames();
}

void MainUI::setTooltipsDisabled (bool disabled)
{
    if (auto* editor = findParentComponentOfClass<VardexAudioProcessorEditor>())
        editor->getTooltipWindow().setTooltipsDisabled (disabled);
}

void MainUI::setAnimationsDisabled (bool disabled)
{
    for (auto* knob : animatedKnobs)
        knob->setAnimationsDisabled (disabled);

    bottomTabs.setAnimationsDisabled (disabled);
    for (auto* display : { &oscAWaveDisplay, &oscBWaveDisplay })
    {
        if (disabled)
            display->stopTimer();
        else
            display->startTimer (100);
    }
    filter1Panel.setAnimationsDisabled (disabled);
    filter2Panel.setAnimationsDisabled (disabled);
    ampEnvelopePanel->getDisplay().setAnimationsDisabled (disabled);
    effectRack1Panel.setAnimationsDisabled (disabled);
    effectRack2Panel.setAnimationsDisabled (disabled);

    // Every ring starts again from no modulation; the next audio block refills them.
    if (auto* matrix = state->getModulationMatrixState())
        for (int i = 0; i < 130; ++i)
            matrix->setCurrentValue (i, 0.0f);
}
