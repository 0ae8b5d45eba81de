#include "gui/frame/MainUI.h"
#include "gui/frame/DisplayName.h"
#include "core/ParameterIDs.h"
#include "core/VardexAudioProcessor.h"
#include "content/SampleLocation.h"
#include "content/library/WavetableMenu.h"
#include "gui/frame/MenuRunner.h"
#include "gui/frame/PackSaveFolder.h"

int MainUI::steppedWavetableIndex (int index, int delta, int count) noexcept
{
    const int next = index + delta;
    return juce::isPositiveAndBelow (next, count) ? next : -1;
}

void MainUI::buttonClicked (juce::Button* b)
{
    if (b == &filter1TabButton || b == &filter2TabButton)
    {
        const bool second = b == &filter2TabButton;
        filter1Panel.setVisible (! second);
        filter2Panel.setVisible (second);
        state->setProperty ("filterTab", second ? 1 : 0);
    }
    else if (b == &monoButton)
    {
        polyphonySlider.setEnabled (! monoButton.getToggleState());
    }
    else if (b == &oscAWavetableMenuButton || b == &oscBWavetableMenuButton)
    {
        showWavetableMenu (b == &oscAWavetableMenuButton ? 0 : 1);
    }
    else if (b == &oscAInvertButton || b == &oscBInvertButton)
    {
        auto& display = b == &oscAInvertButton ? oscAWaveDisplay : oscBWaveDisplay;
        display.inverted = b->getToggleState();
        display.repaint();
    }
    else if (b == &savePresetButton)
    {
        // A pack without a "Presets" folder gets it on its first save. When it cannot be made
        // the user is told why: saved anywhere else the preset would not be in the browser.
        const auto folder = presetSaveFolder();
        if (const auto why = calvet::PackSaveFolder::prepare (state->getPresetFolder(), folder, "Presets"); why.isNotEmpty())
        {
            if (showAlert)
                showAlert ("Could not save the preset", why);
            return;
        }
        // The chooser may end in another category than the one proposed: the saved file
        // names the state's preset and bank, which the browser and the box then show.
        if (savePresetInto)
            savePresetInto (folder);
        showLoadedState (true);
    }
    else if (b == &previousPresetButton || b == &nextPresetButton)
    {
        presetBrowser->getPresetColumn().keyPressed (juce::KeyPress::createFromDescription (b == &previousPresetButton ? "cursor up"
                                                                                                     : "cursor down"));
    }
    else if (b == &expansionButton)
    {
        centreTabs.setCurrentTab (4);
    }
    else if (b == &oscAPreviousWavetableButton || b == &oscANextWavetableButton)
    {
        stepWavetable (0, b == &oscANextWavetableButton ? 1 : -1);
    }
    else if (b == &oscBPreviousWavetableButton || b == &oscBNextWavetableButton)
    {
        stepWavetable (1, b == &oscBNextWavetableButton ? 1 : -1);
    }
}

juce::File MainUI::presetSaveFolder() const
{
    // From the state, never from what a control shows: a control may lag behind a restore.
    const auto pack = state->getCurrentPackFolder();
    const auto presets = pack.getChildFile ("Presets");
    // With no category of this pack as the bank (none chosen yet, the empty name of the preset
    // folder itself, or one the pack lacks) the preset goes into the pack's preset folder itself.
    const auto bank = state->getBankName();
    const auto category = bank.isEmpty() ? juce::File() : SampleLocation::resolveInside (presets, bank);
    return category.getParentDirectory() == presets && category.isDirectory() ? category : presets;
}

void MainUI::refillPresetCombo()
{
    presetCombo.clear (juce::dontSendNotification);
    presetComboNames = presetBrowser->getPresetNames();
    // Headed as the browser's row of the listed bank reads: a category's whole name, dots and all.
    if (presetBrowser->hasSelectedFolder())
        presetCombo.addSectionHeading (presetBrowser->labelOf (presetBrowser->getCurrentFolder()));
    for (int i = 0; i < presetComboNames.size(); ++i)
        presetCombo.addItem (presetComboNames[i], i + 1);
}

void MainUI::stepWavetable (int oscillator, int delta)
{
    if (wavetableFiles == nullptr)
        return;

    auto& index = oscillator == 0 ? oscAWavetableIndex : oscBWavetableIndex;
    const int next = steppedWavetableIndex (index, delta, wavetableFiles->size());
    if (next < 0)
        return;

    index = next;
    if (auto* wavetable = state->getWavetable (oscillator == 0 ? "o1Tab" : "o2Tab"))
        wavetable->loadFromFile (wavetableFiles->getReference (index), true);
}

void MainUI::showWavetableMenu (int oscillator)
{
    if (wavetableFiles == nullptr)
        return;

    // The menu lists the folders as they are now, and its items index the list: read the list
    // again with it, so that a pack installed since the list was made cannot move a choice onto
    // another table. The step buttons keep their place on the table they were at.
    auto current = SampleLocation::findExpansionWavetables (state->getPresetFolder());
    for (auto* index : { &oscAWavetableIndex, &oscBWavetableIndex })
        if (juce::isPositiveAndBelow (*index, wavetableFiles->size()))
            *index = juce::jmax (0, current->indexOf (wavetableFiles->getReference (*index)));
    wavetableFiles = std::move (current);

    const auto* wavetable = state->getWavetable (oscillator == 0 ? "o1Tab" : "o2Tab");
    auto& button = oscillator == 0 ? oscAWavetableMenuButton : oscBWavetableMenuButton;
    juce::Component::SafePointer<MainUI> self (this);
    WavetableMenu::show (&button, state->getPresetFolder(), wavetable != nullptr ? wavetable->getDisplayName() : juce::String(),
                         [self, oscillator] (int index) { if (self != nullptr) self->applyWavetableChoice (oscillator, index); });
}

void MainUI::applyWavetableChoice (int oscillator, int index)
{
    // The menu numbers the same folders in the same order as the list, read with it, so
    // index is a list position (past its end only if the list was replaced since).
    if (wavetableFiles == nullptr || ! juce::isPositiveAndBelow (index, wavetableFiles->size()))
        return;
    (oscillator == 0 ? oscAWavetableIndex : oscBWavetableIndex) = index;
    if (auto* w = state->getWavetable (oscillator == 0 ? "o1Tab" : "o2Tab"))
        w->loadFromFile (wavetableFiles->getReference (index), true);
}
