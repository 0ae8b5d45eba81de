#include "gui/frame/MainUI.h"
#include "gui/frame/DisplayName.h"
#include "gui/frame/SampleMenu.h"
#include "gui/frame/CalvetDefaultLookAndFeel.h"
#include "core/ParameterIDs.h"
#include "core/VardexAudioProcessor.h"
#include "engine/wavetable/MultiBandlimitedWavetable.h"
#include <cmath>

//==============================================================================
// Sample and preset combo boxes

void MainUI::buildSampleMenu()
{
    // Always from empty: every caller wants the menu of the content folder as it is now,
    // and appending to the old items listed them twice after the folder was located.
    sampleMenuPaths.clearQuick();
    sampleCombo.clear (juce::dontSendNotification);

    const auto currentName = state->getStringParameter (ParameterIDs::samNa);

    const auto other = state->findDataFolderOf ("Glowmere3");
    auto menu = SampleMenu::build (state->getPresetFolder(),
                                   other == juce::File() ? juce::File() : other.getChildFile ("Presets/ALL"),
                                   currentName);
    sampleMenuPaths.addArray (menu.paths);
    for (juce::PopupMenu::MenuItemIterator it (menu.menu); it.next();)
        sampleCombo.getRootMenu()->addItem (it.getItem());

    // Set after the items exist, so the item of the current sample is the selected one.
    showSampleName();
}

void MainUI::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &presetCombo)
    {
        // The chosen item by its ID in the list the items were made from, not by its text.
        const int id = presetCombo.getSelectedId();
        if (juce::isPositiveAndNotGreaterThan (id, presetComboNames.size()))
            presetBrowser->selectPreset (presetComboNames[id - 1], true);
        return;
    }
    if (box != &sampleCombo)
        return;

    const int id = sampleCombo.getSelectedId();
    if (id <= 0)
        return;

    const auto choice = SampleMenu::choose (id, sampleMenuPaths);
    if (choice.kind == SampleMenu::Choice::Kind::nothing)
        return;

    if (synth != nullptr)
        synth->turnOffAllVoices (false);

    if (choice.kind == SampleMenu::Choice::Kind::clearSample)
    {
        if (processor != nullptr)
            processor->getSampleSource().clear();
        sampleOnButton.setToggleState (false, juce::sendNotificationSync);
        state->setStringParameter (ParameterIDs::samNa, "---");
    }
    else if (choice.kind == SampleMenu::Choice::Kind::loadInstrument)
    {
        if (processor != nullptr)
        {
            // The load sets the instrument's own parameters (whose instrument it is, its start
            // and range): the host hears them as gestures of the choice.
            using Gesture = calvet::QuixAudioParameter::ScopedChangeGesture;
            const Gesture product (state->getParameter (ParameterIDs::smGlowmere));
            const Gesture start (state->getParameter (ParameterIDs::smStar));
            const Gesture range (state->getParameter (ParameterIDs::smRan));
            processor->loadInstrumentPreset (juce::File (choice.path), true);
        }
        sampleOnButton.setToggleState (true, juce::sendNotificationSync);
    }
    else if (processor != nullptr)
    {
        // The state names the sample, and switches it on, once it plays (live, when its load
        // has ended): a file that cannot be read leaves the sample that plays named, and the
        // switch as it was, so a choice that did not load never starts another sound.
        processor->chooseSample (choice.path);
    }

    // The box shows what the state names, not the item just picked: the sample that plays
    // until the chosen one has loaded (the state's listener shows it then), and for good when
    // it does not load.
    showSampleName();
}

void MainUI::sampleDropped (const juce::File&)
{
    buildSampleMenu();
}

void MainUI::showSampleName()
{
    sampleCombo.setText (calvet::displayName (state->getStringParameter (ParameterIDs::samNa)), juce::dontSendNotification);
    sampleCombo.repaint();
}

void MainUI::stringParameterChanged (const juce::String& id, const juce::String&)
{
    // A load on another thread (a host's restore) is shown by its own announcement once it
    // has ended; components are touched only on the message thread.
    if (id == ParameterIDs::samNa && juce::MessageManager::existsAndIsCurrentThread())
        showSampleName();
}

//==============================================================================
// Preset browser

void MainUI::folderSelected (const juce::File& folder)
{
    refillPresetCombo();
    presetCombo.setText (calvet::displayName (state->getPresetName()), juce::dontSendNotification);
    // The bank names the folder as a preset loaded from it names it: by its whole name (a
    // category may have a dot in it), and the "Presets" folder itself by the empty name.
    state->setBankName (folder == presetBrowser->getPresetRoot() ? juce::String() : folder.getFileName());
}

void MainUI::presetSelected (const juce::File& preset)
{
    refillPresetCombo();

    // A preset never changes the sound pack the user is in.
    const auto pack = state->getStringParameter (ParameterIDs::exp);
    const bool loaded = state->loadPresetFile (preset);

    // Stepping into a category without presets names a file that does not exist (and a
    // file may be no preset): then the sound and the name shown stay as they were.
    presetCombo.setText (calvet::displayName (state->getPresetName()), juce::dontSendNotification);
    if (! loaded)
    {
        // A row that did not load (no preset, or a file that cannot be read to its end) is
        // not left highlighted: the list, too, shows the preset that plays.
        presetBrowser->selectPreset (state->getPresetName(), false);
        return;
    }

    refreshMacroNames();
    state->setStringParameter (ParameterIDs::exp, pack);
    applyAfterPresetLoad();
    // Called from the browser's own notification: its lists are read again only where the
    // loaded preset lies outside what it shows (a preset loaded from elsewhere).
    showLoadedState (false);
}

void MainUI::applyAfterPresetLoad()
{
    bindModulationDisplays();
    effectRack1Panel.setModulationDisplays();
    effectRack2Panel.setModulationDisplays();
    showSampleName();

    for (int f = 0; f < 2; ++f)
    {
        auto& panel = f == 0 ? filter1Panel : filter2Panel;
        if (auto* p = state->getParameter (f == 0 ? "cut" : "cut2"))
            panel.setDisplayCutoff (p->getRealValue());
        if (auto* p = state->getParameter (f == 0 ? "fRes" : "fRes2"))
            panel.display.setResonance (p->getRealValue());
        if (auto* p = state->getParameter (f == 0 ? "fTra" : "fTra2"))
            panel.display.setKeyTracking (p->getRealValue());
    }

    applyPolyphonyRule();
    if (auto* a = state->getParameter ("o1Vo"))
        oscPlusPage.setOscAVoiceCount ((int) a->getRealValue());
    if (auto* b = state->getParameter ("o2Vo"))
        oscPlusPage.setOscBVoiceCount ((int) b->getRealValue());

    for (const char* rack : { "efRa", "efRa2" })
        for (const char* band : { "eqB1F", "eqB2F", "eqB3F", "eqB4F", "eqB1G", "eqB2G", "eqB3G", "eqB4G",
                                  "eqB1BW", "eqB2BW", "eqB3BW", "eqB4BW" })
            if (auto* p = state->getParameter (juce::String (rack) + band))
                p->updateAttachedControls();

    if (processor != nullptr)
        processor->updateHostDisplay (juce::AudioProcessor::ChangeDetails().withLatencyChanged (true)
                                                                             .withParameterInfoChanged (true)
                                                                             .withProgramChanged (true));
}

//==============================================================================
// Sound packs

void MainUI::expansionClicked (const juce::String& name)
{
    state->setStringParameter (ParameterIDs::exp, name);
    const auto pack = state->getCurrentPackFolder();
    presetBrowser->setPresetRoot (pack.getChildFile ("Presets"));
    presetBrowser->selectFolder (state->getBankName(), true);
    showPack();
    centreTabs.setCurrentTab (2);
    presetBrowser->rescanPresets();
    presetBrowser->repaint();
}

void MainUI::expansionListChanged()
{
    buildSampleMenu();
}

//==============================================================================
// Tabs, parameters, sliders

void MainUI::tabChanged (TabbedScreen* screen, int index)
{
    if (screen == &centreTabs)
        state->setProperty ("centerTab", index);
    else if (screen == &bottomTabs)
        state->setProperty ("bottomTab", index);
    else if (screen == &effectTabs)
        state->setProperty ("currentEffectRackTab", index);
}

void MainUI::parameterChanged (calvet::QuixAudioParameter* parameter)
{
    if (parameter == nullptr)
        return;

    if (parameter->getID() == ParameterIDs::moPo)
    {
        applyPolyphonyRule();
        return;
    }

    // An amplitude parameter moved its point of the shape (automation, or the knob itself):
    // the display and the knobs show the shape again.
    for (const auto& stage : VardexAudioProcessor::ampEnvelopeParameters)
        if (parameter->getID() == stage.id && ampEnvelopePanel != nullptr)
            ampEnvelopePanel->envelopeChanged (ParameterIDs::maEn);
}

void MainUI::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &oscAPhaseKnob || slider == &oscBPhaseKnob)
    {
        auto& display = slider == &oscAPhaseKnob ? oscAWaveDisplay : oscBWaveDisplay;
        display.startPhase = (float) slider->getValue();
        display.repaint();
    }
    else if (slider == &ampEnvelopeZoomKnob)
    {
        ampEnvelopePanel->getDisplay().setVisibleSpan ((float) slider->getValue());
        state->setProperty ("mainEnvZoom", slider->getValue());
    }
}

//==============================================================================
// Wave displays

void MainUI::editRequested (WaveDisplaySelector* display)
{
    auto* wave = display != nullptr ? display->getWavetable() : nullptr;
    const bool a = wave != nullptr && wave->getId() == "o1Tab";
    const bool b = wave != nullptr && wave->getId() == "o2Tab";
    auto* arrays = a || b ? state->getMultiFloatArrayParameter (a ? "o1Ew" : "o2Ew") : nullptr;
    if (arrays == nullptr)
    {
        if (wavetableEditor != nullptr)
            wavetableEditor->resized();
        return;
    }

    // A table never drawn on starts from the frames it plays.
    const auto edited = state->getStringParameter (a ? "o1Ed" : "o2Ed");
    if (edited.isEmpty() || edited == "0" || arrays->getNumFrames() != wave->getNumFrames())
        arrays->setFromWavetable (*wave);

    auto& positionKnob = a ? oscAPositionKnob : oscBPositionKnob;
    const auto start = (float) ((wave->getNumFrames() - 1) * positionKnob.getValue());

    wavetableEditor.reset();
    wavetableEditor = std::make_unique<WavetableEditor> (*arrays, *wave, a ? "OSC A" : "OSC B", juce::jmax (0.0f, start));
    wavetableEditor->linkPositionKnob (&positionKnob);
    wavetableEditor->setPluginState (state);
    // The display's hover overlay was on when its "Edit" opened the editor; "X" leaves the
    // pointer far from it, so nothing else would take the overlay away.
    wavetableEditor->onClose = [safe = juce::Component::SafePointer<WaveDisplaySelector> (display)]
    {
        if (safe != nullptr)
            safe->clearHover();
    };
    addAndMakeVisible (*wavetableEditor);
    wavetableEditor->setBounds (getLocalBounds());
    repaint();
}

//==============================================================================
// Osc+ position bars

void MainUI::gateEditStarted (GateComponent* editor)
{
    const int osc = editor != nullptr && editor->getComponentID() == "wave1" ? 0 : 1;
    auto& display = osc == 0 ? oscAWaveDisplay : oscBWaveDisplay;
    if (! morphPreviewActive[osc])
        display.savedPosition = display.position;
    morphPreviewActive[osc] = true;
    display.repaint();
}

void MainUI::gateEditEnded (GateComponent* editor)
{
    const int osc = editor != nullptr && editor->getComponentID() == "wave1" ? 0 : 1;
    // The bar editor also reports an end when the pointer merely leaves it; only an edit
    // that started a preview puts the display back.
    if (! morphPreviewActive[osc])
        return;
    morphPreviewActive[osc] = false;
    auto& display = osc == 0 ? oscAWaveDisplay : oscBWaveDisplay;
    display.position = display.savedPosition;
    display.repaint();
}

void MainUI::gateValueChanged (GateComponent* editor, float value)
{
    auto& display = editor != nullptr && editor->getComponentID() == "wave1" ? oscAWaveDisplay : oscBWaveDisplay;
    display.setPosition (value);
}

void MainUI::waveSelected (WaveDisplaySelector* display)
{
    auto* wave = display != nullptr ? display->getWavetable() : nullptr;
    if (wave == nullptr)
        return;

    const bool a = wave->getId() == "o1Tab";
    if (! a && wave->getId() != "o2Tab")
        return;

    // The editor points into the frames just replaced.
    wavetableEditor.reset();

    // A table the user drew on and then replaced by a folder's table is still saved as an
    // edited one, so its arrays take the new frames. Frames rebuilt from the arrays (a
    // restore) are the arrays already, and a table never drawn on fills its arrays when
    // the editor opens.
    const auto edited = state->getStringParameter (a ? "o1Ed" : "o2Ed");
    auto* table = dynamic_cast<calvet::MultiBandlimitedWavetable*> (wave);
    if (edited.isEmpty() || edited == "0" || table == nullptr || ! table->holdsFolderFrames())
        return;

    if (auto* waves = state->getMultiFloatArrayParameter (a ? "o1Ew" : "o2Ew"))
        waves->setFromWavetable (*wave);
}

//==============================================================================
// Level meter and state

double MainUI::meterValueFor (float level) noexcept
{
    const double dB = level > 0.0f ? 20.0 * std::log10 ((double) level) : -96.0;
    return juce::jmax (-46.0, dB);
}

// The meter timer brings a new level every 40 ms while sound plays; a meter moves (and
// repaints) only when the level reaches another frame of its strip.
void MainUI::levelsChanged (float left, float right)
{
    for (auto [meter, level] : { std::pair<calvet::Knob*, float> { &leftMeter, left }, { &rightMeter, right } })
    {
        const double value = meterValueFor (level);
        if (! meter->showsSameFrameFor (value))
            meter->setValue (value, juce::sendNotificationAsync);
    }
}

// A load rebuilds the frame arrays the wavetable editor points into, so the editor goes
// first (a load on another thread is a host restore, with the editor window closed or idle).
void MainUI::stateAboutToLoad()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        wavetableEditor.reset();
}

// A host may restore its state from a thread of its own; the components are touched
// only on the message thread, after the announcement has been posted there.
void MainUI::stateLoaded()
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::Component::SafePointer<MainUI> self (this);
        juce::MessageManager::callAsync ([self] { if (self != nullptr) self->stateLoaded(); });
        return;
    }
    bottomTabs.matrixReloaded (false);
    bottomTabs.findModEnvPresets();
    // A preset file's loader names the patch after this announcement (its file and folder),
    // and the browser's load keeps the user's sound pack: what the state holds then shows.
    triggerAsyncUpdate();
}

void MainUI::hostStateRestored()
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::Component::SafePointer<MainUI> self (this);
        juce::MessageManager::callAsync ([self] { if (self != nullptr) self->hostStateRestored(); });
        return;
    }
    // The restored patch's pack, bank, name and macro names show, as in an editor opened on it.
    showLoadedState (true);
}

void MainUI::handleAsyncUpdate()
{
    showLoadedState (true);
}

void MainUI::showPack()
{
    // The pack the state's name leads to, where presets are saved: a name that leads to no
    // pack (one not installed here) shows the pack used instead.
    const auto pack = state->getCurrentPackFolder();
    expansionButton.setButtonText (calvet::displayName (pack.getFileName()));
    expansionsPage.getList().getContent().showCurrentPack();
}

void MainUI::showLoadedState (bool rescan)
{
    // What a load posted to show (its stateLoaded) is shown now: reading the browser's lists
    // again for it would scan the same folders twice.
    cancelPendingUpdate();
    showPack();

    const auto root = state->getCurrentPackFolder().getChildFile ("Presets");
    const bool otherPack = presetBrowser->getPresetRoot() != root;
    // A rescan reads the categories again too: a save may have put the first preset into the
    // "Presets" folder itself, which then gets its row.
    if (otherPack || rescan)
        presetBrowser->setPresetRoot (root);
    if (rescan || otherPack || presetBrowser->getCurrentFolder() != state->getBankName())
        presetBrowser->selectFolder (state->getBankName(), false);
    presetBrowser->selectPreset (state->getPresetName(), false);

    refillPresetCombo();
    presetCombo.setText (calvet::displayName (state->getPresetName()), juce::dontSendNotification);
    showSampleName();
    showMacroNames();
}

//==============================================================================
// 15 Hz timer: the wheels follow what the synthesiser received.

void MainUI::timerCallback()
{
    if (synth != nullptr)
    {
        if (synth->pitchWheelPending.exchange (false))
            pitchWheelKnob.setValue (synth->pitchWheelDisplay.load(), juce::dontSendNotification);
        if (synth->modWheelPending.exchange (false))
            modWheelKnob.setValue (synth->modWheelDisplay.load(), juce::dontSendNotification);
    }

    updateRainbowColours();
}

//==============================================================================
// Rainbow mode

juce::Colour MainUI::rainbowColour (juce::Colour base, float level) noexcept
{
    if (! std::isfinite (level))
        return base;
    float hue = base.getHue() + level;
    hue -= std::floor (hue);
    return juce::Colour::fromHSV (hue, base.getSaturation(), base.getBrightness(), base.getFloatAlpha());
}

void MainUI::setRainbowColours (juce::Colour keyDown, juce::Colour modulationRing)
{
    if (auto* lf = state->getLookAndFeel())
    {
        lf->setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, keyDown);
        lf->setColour (calvet::CalvetDefaultLookAndFeel::modulationRingColourId, modulationRing);
    }
}

void MainUI::updateRainbowColours()
{
    if (settingsPage.isRainbowModeOn())
    {
        settingsPage.rainbowActive = true;
        auto* meter = state->getLevelMeter ("Meter");
        const float level = meter != nullptr ? meter->getDisplayRms() : 0.0f;
        setRainbowColours (rainbowColour (settingsPage.getMainColour(), level),
                           rainbowColour (settingsPage.getModulationColour(), level));
    }
    else if (settingsPage.rainbowActive)
    {
        setRainbowColours (settingsPage.getMainColour(), settingsPage.getModulationColour());
        settingsPage.rainbowActive = false;
    }
}
