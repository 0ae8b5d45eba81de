/*
 * Connects the sequencer page's controls to the plug-in state's note grid and to the pattern files
 * found in the sound packs. Nothing works until attach has supplied the state; before that the
 * handlers return early or skip their work. The menu and the previous and next buttons all end in
 * loadPresetAt, which loads the file and then moves the knobs, so that sliderValueChanged and the
 * bound parameters follow as they do for a user's turn. Saving renames the grid, writes it and
 * lists the files again. Writes to the grid's name, speed and step count are made under its lock,
 * while a timer polls the running step to repaint.
 */
#include "gui/synth/StepSequencerUI.h"
#include "gui/frame/DisplayName.h"
#include "gui/frame/PackSaveFolder.h"
#include "content/SampleLocation.h"
#include "core/PluginState.h"
#include "core/VardexAudioProcessor.h"

namespace
{
    // Packs, their "Sequencer" folders and the patterns in them are listed only when they stay
    // inside the sound-pack root: a link leading out of it offers nothing.
    juce::Array<juce::File> soundPacks (const juce::File& expansions)
    {
        // The order made here must be repeatable: refreshPresetList and buildPresetMenu each walk
        // the packs on their own, and a menu item finds its file only by its position in that
        // walk.
        auto packs = SampleLocation::findChildrenInside (expansions, expansions, juce::File::findDirectories);
        std::sort (packs.begin(), packs.end(), [] (const juce::File& a, const juce::File& b)
                   { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });
        // The comparison is case-sensitive, so a folder called "Favorites" stays in the list.
        packs.removeIf ([] (const juce::File& f) { return f.getFileName() == "FAVORITES"; });
        return packs;
    }

    juce::Array<juce::File> patternsOf (const juce::File& expansions, const juce::File& pack)
    {
        // Sorted by the same rule as the packs, for the same reason: the position within a pack is
        // part of the menu item's number.
        auto files = SampleLocation::findChildrenInside (expansions, pack.getChildFile ("Sequencer"), juce::File::findFiles);
        std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
                   { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });
        return files;
    }
}

StepSequencerUI::StepSequencerUI()
{
    // Only a default; showAlert is a public member and can be replaced any time before saveClicked
    // reads it.
    showAlert = calvet::PackSaveFolder::showWarning;

    onOffButton.setButtonText ("Off");
    onOffButton.setTooltip ("Enable or disable the sequencer. If the sequencer is enabled with no notes set in the sequencer you will end up with silence.");

    speedKnob.setName ("Speed");
    stepsKnob.setName ("Steps");
    for (auto* k : { &speedKnob, &stepsKnob })
    {
        k->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        k->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        k->addListener (this);
    }
    speedKnob.setTooltip ("Set the speed of the sequencer. First number represents the number of bars and the second number represents beats. So for instance 1/4 means 4 beats per bar. The T in 1/4T stands for triplets while the D in 1/4D dotted timings. ");
    stepsKnob.setTooltip ("Set the number of steps this sequence will loop over.");
    stepsKnob.setRange (1.0, 32.0, 1.0);
    // This is just the position shown until attach binds the knob to its parameter. The listener
    // is already registered, hence no notification.
    stepsKnob.setValue (16.0, juce::dontSendNotification);

    for (auto [label, text] : { std::pair { &speedLabel, "Speed" }, { &stepsLabel, "Steps" }, { &arpModeLabel, "ArpMode" } })
    {
        label->setText (text, juce::dontSendNotification);
        label->setFont (juce::Font (25.0f));
        label->setJustificationType (juce::Justification::centred);
    }

    arpModeBox.setEditableText (false);
    arpModeBox.setJustificationType (juce::Justification::centredLeft);
    arpModeBox.setTooltip ("When playing multiple notes at once the notes will be arpeggiated based on this setting. Played means that the notes are arpeggiated based on the order of the notes played. Up means the notes are arpeggiated in order of lowest note to highest. Down means highest to lowest. While Up Down means lowest to highest followed be highest to lowest and vice a versa for Down Up.");

    retrigButton.setButtonText ("Retrig");
    lockButton.setButtonText ("Lock");
    clearNotesButton.setButtonText ("Clear Notes");
    humanizeButton.setButtonText ("Humanize");
    // A click here is a one-off action, so the button must not keep an on state afterwards.
    clearNotesButton.setClickingTogglesState (false);

    loadButton.setTooltip ("Load a previously saved sequencer preset.");
    previousButton.setTooltip ("Load the previous sequencer preset from the list of available presets.");
    nextButton.setTooltip ("Load the next sequencer preset from the list of available presets.");
    saveButton.setTooltip ("Save a custom sequencer preset. Defaults to the current expansion folder being used. But can be saved to another expansion by browsing to the other expansions Sequencer folder.");
    retrigButton.setTooltip ("When retrigger is on, the sequencer will always start from the beginning of the sequence for the first note played. When off the sequencer is free running, which means even when a note is not playing the sequencer is still silently running in the background. When you play a new note the sequencer will carry on from the position in the sequence it would have been at if the note was still held. This can be used for interesting note progressions during the sequence as the sequence will not start from the beginning for every new first note. ");
    lockButton.setTooltip ("Lock the sequencer during preset change. When lock is enabled the sequencer will keep its current settings when changing preset. So any settings from another preset will be ignored. Useful when you have a nice sequence going and want to change the sound only. ");
    humanizeButton.setTooltip ("Adds variation to the timing and velocity of each note in the sequencer. This gives a more natural feel like being played by a human being.");
    clearNotesButton.setTooltip ("Clear all the notes in the sequencer.");

    // humanizeButton is left out because buttonClicked has no case for it; its state travels
    // through the parameter binding made in attach.
    for (auto* b : std::initializer_list<juce::Button*> { &onOffButton, &retrigButton, &loadButton, &saveButton, &lockButton,
                             &clearNotesButton, &previousButton, &nextButton })
        b->addListener (this);

    // The false tells the viewport not to own the grid. The grid is a member of this page, so a
    // viewport that deleted it would destroy it twice.
    noteGridView.setViewedComponent (&noteGrid, false);
    noteGridView.setScrollBarThickness (20);
    noteGridView.setScrollBarsShown (true, false);

    for (auto* c : std::initializer_list<juce::Component*> { &onOffButton, &speedKnob, &stepsKnob, &speedLabel, &stepsLabel,
                                                             &arpModeLabel, &arpModeBox, &retrigButton, &lockButton,
                                                             &clearNotesButton, &humanizeButton, &loadButton, &previousButton,
                                                             &nextButton, &saveButton, &noteGridView })
        addAndMakeVisible (c);

    // The timer runs from construction on; ticks that arrive before attach find no state and
    // return.
    startTimer (100);
}

// The page registered itself with a grid that belongs to the state, so it must withdraw before it
// goes or the grid would call a dead listener. The registration with noteGrid needs no such step,
// as that is a member and dies with the page. steps is still null if no state was ever attached.
StepSequencerUI::~StepSequencerUI()
{
    stopTimer();
    if (steps != nullptr)
        steps->removeListener (this);
}

// Binds in a fixed order: the grid pointer first, then the controls, then the file list. The state
// must outlive the page, since steps points into it and the destructor still uses it. A null state
// leaves the page unbound.
void StepSequencerUI::attach (calvet::PluginState* state)
{
    pluginState = state;
    if (state == nullptr)
        return;

    // The cast gives null when the owner is not this processor type; the lock button then shows
    // off, and its clicks reach only the state.
    processor = dynamic_cast<VardexAudioProcessor*> (state->getOwner());
    lockButton.setToggleState (processor != nullptr && processor->sequencerLock, juce::dontSendNotification);

    // Set before the knobs are bound, because sliderValueChanged drops every change while steps is
    // null.
    steps = &state->noteGrid;
    noteGrid.setModel (steps, state, &stepsKnob);
    noteGrid.addListener (this);
    steps->addListener (this);

    state->attachButton ("sqOn", &onOffButton);
    state->attachButton ("spa6", &retrigButton);
    state->attachButton ("sqSw", &humanizeButton);
    state->attachSlider ("sqSp", &speedKnob);
    state->attachSlider ("sqSt", &stepsKnob);
    state->attachComboBox ("sqArp", &arpModeBox);

    refreshPresetList();
    loadButton.setButtonText (calvet::displayName (steps->name));
}

//==============================================================================
void StepSequencerUI::refreshPresetList()
{
    // Cleared before the check, so an unbound page has an empty list. currentPresetIndex is left
    // as it is and may now point at another file, which is why getCurrentPresetIndex compares the
    // name before trusting it.
    presetFiles.clear();
    if (pluginState == nullptr)
        return;

    const auto expansions = pluginState->getPresetFolder();
    for (auto& pack : soundPacks (expansions))
        presetFiles.addArray (patternsOf (expansions, pack));
}

juce::PopupMenu StepSequencerUI::buildPresetMenu()
{
    // The list is read again first so that it matches the folders the menu is about to show; an
    // older list would make item numbers lead to the wrong files.
    refreshPresetList();
    juce::PopupMenu menu;
    if (pluginState == nullptr)
        return menu;

    // Numbers run on across the packs. With two patterns in the first pack, none in the second and
    // three in the third, the items are 1 and 2, then 3 to 5; item 4 is presetFiles[3], the third
    // pack's second pattern. Numbering starts at 1 because a popup menu reports 0 when it is
    // dismissed.
    int id = 1;
    const auto expansions = pluginState->getPresetFolder();
    for (auto& pack : soundPacks (expansions))
    {
        const auto files = patternsOf (expansions, pack);
        // Skipping an empty pack uses up no number, just as it adds nothing to presetFiles, so the
        // two stay in step.
        if (files.isEmpty())
            continue;

        juce::PopupMenu sub;
        for (auto& f : files)
        {
            const auto name = f.getFileNameWithoutExtension();
            sub.addItem (id++, name, true, name == steps->name);
        }
        menu.addSubMenu (pack.getFileName(), sub);
    }
    return menu;
}

// The one way in for loading a pattern. An index outside the list is ignored, so callers need not
// check the upper end themselves. The order matters: load, then move the controls to the loaded
// values, then name the grid.
void StepSequencerUI::loadPresetAt (int index)
{
    if (steps == nullptr || ! juce::isPositiveAndBelow (index, presetFiles.size()))
        return;

    const auto file = presetFiles[index];
    steps->loadFromFile (file);
    // A pattern the user picks brings its speed, length and arpeggio mode, set as turning
    // the controls would set them.
    for (auto [knob, value] : { std::pair<juce::Slider*, double> { &speedKnob, (double) steps->speed }, { &stepsKnob, (double) steps->steps } })
    {
        // Each knob that moves does so as one turn of it: its parameter's host hears begin,
        // value, end (the box's choice is a gesture of its own already).
        if (knob->getValue() == value)
            continue;
        const juce::Slider::ScopedDragNotification gesture (*knob);
        // Sent synchronously so that the listeners, sliderValueChanged among them, have run before
        // the gesture closes at the end of this pass. Both target values were copied when the list
        // above was built, so the first knob's callbacks cannot alter the second's target.
        knob->setValue (value, juce::sendNotificationSync);
    }
    arpModeBox.setSelectedId (steps->arpMode.load(), juce::sendNotificationSync);
    // The pattern is the file the user chose, whatever name the file holds inside: a saved
    // state, a restore and a page built later name it so too.
    nameGridAfter (file);
    // Remembered as well as the name, so that previous and next continue from this very file even
    // when another pack holds one of the same name.
    currentPresetIndex = index;
    loadButton.setButtonText (calvet::displayName (steps->name));
    repaint();
}

// Drops the folder and the extension, so "Bass.seq" names the grid "Bass". steps must not be null
// here; both callers check it first.
void StepSequencerUI::nameGridAfter (const juce::File& file)
{
    const juce::ScopedLock lock (steps->getLock());
    steps->name = file.getFileNameWithoutExtension();
}

// Takes the remembered index only if it is in range and its file still bears the grid's name. With
// "Lead" in two packs at 0 and 4 and the second one chosen, this gives 4, where a search by name
// would stop at 0. After a restore brings another name, the search decides.
int StepSequencerUI::getCurrentPresetIndex() const
{
    if (steps == nullptr)
        return -1;
    // The file last chosen while it still names the pattern (several packs may hold one name).
    if (juce::isPositiveAndBelow (currentPresetIndex, presetFiles.size())
        && presetFiles.getReference (currentPresetIndex).getFileNameWithoutExtension() == steps->name)
        return currentPresetIndex;
    return SampleLocation::indexOfFileNamed (presetFiles, steps->name);
}

void StepSequencerUI::applyPresetChoice (int itemId)
{
    if (itemId >= 1)
        loadPresetAt (itemId - 1);
}

juce::File StepSequencerUI::sequencerFolderOfCurrentPack() const
{
    if (pluginState == nullptr)
        return {};

    return pluginState->getCurrentPackFolder().getChildFile ("Sequencer");
}

// The grid is renamed before the write so that it is saved under its new name. If the write fails,
// the old name is put back and neither the list nor the load button changes.
bool StepSequencerUI::savePatternTo (const juce::File& file)
{
    if (steps == nullptr)
        return false;
    const auto previousName = steps->name;
    nameGridAfter (file);
    if (! steps->saveToFile (file))
    {
        const juce::ScopedLock lock (steps->getLock());
        steps->name = previousName;
        return false;
    }

    refreshPresetList();
    // A file saved outside the packs' "Sequencer" folders is not in the list and gives -1;
    // getCurrentPresetIndex then falls back to searching by name.
    currentPresetIndex = presetFiles.indexOf (file);
    loadButton.setButtonText (calvet::displayName (steps->name));
    return true;
}

void StepSequencerUI::saveClicked()
{
    // A pack without the folder gets it on its first save, so the chooser opens in it. When
    // it cannot be made the user is told why instead: saved anywhere else the pattern would
    // not be in the pattern menu.
    const auto folder = sequencerFolderOfCurrentPack();
    // An empty answer means the folder is ready. Any text is the reason to show, and the method
    // ends before a file is asked for.
    if (const auto why = calvet::PackSaveFolder::prepare (pluginState != nullptr ? pluginState->getPresetFolder() : juce::File(), folder, "Patterns"); why.isNotEmpty())
    {
        if (showAlert)
            showAlert ("Could not save the pattern", why);
        return;
    }

    // The choice arrives later, when the page may already be closed, so the callback holds a
    // SafePointer that turns null with it. An empty File is what a cancelled dialog yields.
    auto onChosen = [safe = juce::Component::SafePointer<StepSequencerUI> (this)] (const juce::File& file)
    {
        if (safe != nullptr && file != juce::File())
            safe->savePatternTo (file);
    };

    if (chooseSaveFile)
    {
        chooseSaveFile (folder, onChosen);
        return;
    }

    // Held in a member because launchAsync returns at once and the chooser must stay alive until
    // its callback has run.
    chooser = std::make_unique<juce::FileChooser> ("Save...", folder, "*.seq");
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                          [onChosen] (const juce::FileChooser& fc) { onChosen (fc.getResult()); });
}

//==============================================================================
void StepSequencerUI::buttonClicked (juce::Button* b)
{
    if (b == &onOffButton)
    {
        // Only the caption is dealt with here; the switch itself reaches the state through the
        // "sqOn" binding.
        onOffButton.setButtonText (onOffButton.getToggleState() ? "On" : "Off");
    }
    else if (b == &loadButton)
    {
        // Built anew for each click, so files added since the last time appear.
        auto menu = buildPresetMenu();
        menu.setLookAndFeel (&getLookAndFeel());
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&loadButton),
                            [safe = juce::Component::SafePointer<StepSequencerUI> (this)] (int result)
                            {
                                if (safe != nullptr)
                                    safe->applyPresetChoice (result);
                            });
    }
    else if (b == &previousButton)
    {
        // From the pattern the grid holds (a restore may have brought another one).
        const int current = getCurrentPresetIndex();
        // Nothing happens at the first pattern (0) or when the grid's name matches no file (-1);
        // there is no wrap to the end.
        if (current >= 1)
            loadPresetAt (current - 1);
    }
    else if (b == &nextButton)
    {
        const int current = getCurrentPresetIndex();
        // For an unlisted pattern current is -1, so the next one is file 0, if there is one. At
        // the last file the test fails and the grid stays as it is.
        if (current + 1 < presetFiles.size())
            loadPresetAt (current + 1);
    }
    else if (b == &saveButton)
    {
        saveClicked();
    }
    else if (b == &lockButton)
    {
        // The flag is kept in two places. attach reads the processor's copy back, so a page built
        // later shows the same lock.
        const bool on = lockButton.getToggleState();
        if (processor != nullptr)
            processor->sequencerLock = on;
        if (pluginState != nullptr)
            pluginState->noteGridLock = on;
    }
    else if (b == &clearNotesButton)
    {
        if (steps != nullptr)
            steps->clearNotes();
        repaint();
    }
}

// Runs for the user's turns and for the values loadPresetAt sets. The lock keeps a write from
// meeting the audio thread's reading of the same grid.
void StepSequencerUI::sliderValueChanged (juce::Slider* s)
{
    if (steps == nullptr)
        return;

    if (s == &speedKnob)
    {
        const juce::ScopedLock lock (steps->getLock());
        steps->speed = speedKnob.getValue();
    }
    else if (s == &stepsKnob)
    {
        {
            const juce::ScopedLock lock (steps->getLock());
            // The added 0.499 rounds to the nearest whole step before the cast cuts off the
            // fraction: 15.9999 becomes 16.4989 and so 16, while an exact 16 stays 16. The inner
            // block lets go of the lock before the repaint.
            steps->steps = (int) (stepsKnob.getValue() + 0.499);
        }
        repaint();
    }
}

void StepSequencerUI::sequenceLoaded()
{
    if (steps == nullptr)
        return;

    // A host may restore its project on a thread of its own.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        // Posts the same call to the message thread, where it passes the check above, and returns
        // without waiting. If the page has closed by then, the SafePointer is null and nothing is
        // done.
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<StepSequencerUI> (this)]
                                         { if (safe != nullptr) safe->sequenceLoaded(); });
        return;
    }

    // A pattern restored with a patch plays as the patch's own speed, length and arpeggio
    // parameters say, which the bound controls show: the page only names the pattern.
    loadButton.setButtonText (calvet::displayName (steps->name));
    repaint();
}

void StepSequencerUI::noteDragged (const juce::MouseEvent& e)
{
    const auto local = e.getEventRelativeTo (this);
    // The same cell size as in resized, used as the most the view may scroll per event: a height
    // of 500 gives (1000 - 200) / 25 = 32. In small windows the division gives 0 or less, hence
    // the minimum of 1 below.
    const int cell = (2 * getHeight() - 200) / 25;
    // With a border of 0, the fixed x of 5 never asks for sideways scrolling; only the vertical
    // position counts.
    noteGridView.autoScroll (5, local.y, 0, juce::jmax (1, cell));
}

void StepSequencerUI::timerCallback()
{
    if (pluginState == nullptr)
        return;

    // Polled rather than pushed, so steps that pass between two ticks are simply not shown.
    const int step = pluginState->sequencerStep.load();
    if (step != lastShownStep)
    {
        lastShownStep = step;
        repaint();
        noteGrid.repaint();
    }
}

void StepSequencerUI::paint (juce::Graphics&) {}

void StepSequencerUI::resized()
{
    const int W = getWidth(), H = getHeight();
    // For a height of 500 this is 32: the grid becomes 800 high and the view 400, so half of it
    // shows at a time. Below a height of 100 the formula turns negative and is held at 0.
    const int C = juce::jmax (0, (2 * H - 200) / 25);

    noteGrid.setSize (W - 14, 25 * C);
    noteGridView.setBounds (8, 8, W - 14, 25 * C / 2);
    // Must follow the two sizes above, as it is worked out from them. With 800 and 400 it gives
    // 192, slightly above the exact middle of 200. Each resize returns the scroll position to this
    // place.
    noteGridView.setViewPosition (0, juce::jmax (0, juce::roundToInt (0.48 * (noteGrid.getHeight() - noteGridView.getHeight()))));

    // From here on, x is fixed and y counts up from the bottom edge, so a change of height moves
    // the controls and a change of width does not.
    speedKnob.setBounds (703, H - 101, 60, 60);
    speedLabel.setBounds (694, H - 54, 78, 40);
    stepsKnob.setBounds (777, H - 101, 60, 60);
    stepsLabel.setBounds (768, H - 54, 78, 40);
    arpModeBox.setBounds (572, H - 86, 120, 32);
    arpModeLabel.setBounds (572, H - 54, 120, 38);
    retrigButton.setBounds (484, H - 86, 80, 32);
    onOffButton.setBounds (6, H - 96, 90, 50);
    lockButton.setBounds (6, H - 44, 90, 28);
    loadButton.setBounds (106, H - 90, 180, 40);
    previousButton.setBounds (294, H - 90, 40, 40);
    nextButton.setBounds (342, H - 90, 40, 40);
    saveButton.setBounds (392, H - 90, 80, 40);
    humanizeButton.setBounds (476, H - 46, 100, 30);
    clearNotesButton.setBounds (106, H - 44, 120, 28);
}
