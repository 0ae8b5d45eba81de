/*
 * Fills the tab set with the synth's pages, binds their controls to the plug-in state by parameter
 * id, and refreshes them when modulation matrix rows change. setupTabs creates the pages; the
 * attach helpers it calls give each page its own run of matrix rows, and matrixRowUpdated relies
 * on the same runs to pick what to refresh. The preset code keeps one sorted file list shared by
 * the three modulation envelopes, plus one position per envelope. Menu choices and the "<" and ">"
 * buttons all load through loadModEnvPresetAt, while a save rebuilds the list and looks the new
 * file up in it.
 */
#include "gui/synth/BottomTabbedScreen.h"
#include "core/PluginState.h"
#include "content/SampleLocation.h"
#include "gui/frame/MenuRunner.h"
#include "gui/frame/PackSaveFolder.h"

namespace
{
juce::String number (int n) { return juce::String (n); }
// Rows count from 0 in the code but from 1 in the parameter ids: amountId (0) is "r1Am" and
// amountId (20) is "r21Am".
juce::String amountId (int row) { return "r" + number (row + 1) + "Am"; }
}

BottomTabbedScreen::BottomTabbedScreen()
{
    showAlert = calvet::PackSaveFolder::showWarning;
    layout = 1;
    barProportion = 0.135f;
}

BottomTabbedScreen::~BottomTabbedScreen()
{
    // The matrix comes from the plug-in state and is held as a plain pointer, so the state must
    // outlive this screen.
    if (matrix != nullptr)
        matrix->removeListener (this);
    // The entries are still null when setupTabs never ran.
    for (auto& page : modEnvPages)
        if (page != nullptr)
        {
            page->zoomSlider.removeListener (this);
            page->envelopeEditor.removeListener (this);
        }
}

void BottomTabbedScreen::setupTabs (calvet::PluginState* state, juce::MouseListener* mainScreen)
{
    jassert (state != nullptr && keysPage == nullptr);
    // keysPage doubles as the "already set up" mark. The assertion only stops debug builds, so
    // this check is what keeps a second call from rebuilding bound pages in a release build.
    if (state == nullptr || keysPage != nullptr)
        return;

    pluginState = state;
    // The file list has to be filled before findModEnvPresets looks for the envelopes' presets in
    // it further down.
    refreshModEnvPresetList();
    keysPage = std::make_unique<Keys> (state->keyboardState);
    // The images may have been set before the pages existed; the setters keep a copy in this
    // object for this moment.
    if (keysBackground.isValid()) keysPage->setBackgroundImage (keysBackground);
    if (blackKey.isValid()) keysPage->getKeyboard().setBlackKeyImage (blackKey);

    xpressPage = std::make_unique<XpressComponent>();
    xpressPage->attach (state);
    xpressView = std::make_unique<juce::Viewport>();
    // With false the viewport does not delete the page; xpressPage owns it. xpressView is declared
    // after xpressPage, so it is destroyed first and does not outlive the component it shows.
    xpressView->setViewedComponent (xpressPage.get(), false);
    xpressView->setScrollBarThickness (20);

    matrix = state->getModulationMatrixState();
    // The listener is registered before most pages exist, which is why the matrix callbacks check
    // adsrPage first.
    if (matrix != nullptr)
        matrix->addListener (this);

    adsrPage = std::make_unique<EnvComponent>();
    lfoPage12 = std::make_unique<LFOComponent>();
    lfoPage34 = std::make_unique<LFOComponent>();
    matrixPage = std::make_unique<ModMatrixComponent>();
    for (int k = 0; k < 3; ++k)
    {
        auto& page = modEnvPages[(size_t) k];
        page = std::make_unique<ModEnvComponent>();
        const auto n = number (k + 1);
        // Pages 0 to 2 use the ids "mEn1" to "mEn3", and the trigger box of page 0 is bound to
        // "m1Trig".
        page->envelopeEditor.setEnvelope (state->getEnvelopeStages ("mEn" + n));
        state->attachComboBox ("m" + n + "Trig", &page->envelopeEditor.getTriggerBox());
        page->envelopeEditor.showTriggerOfParameter();
        page->zoomSlider.addListener (this);
        page->envelopeEditor.addListener (this);
        page->setZoom ((float) state->getProperty ("modEnv" + n + "Zoom"));
    }
    // Needs both the file list and the envelopes handed to the editors in the loop above, as it
    // compares the envelopes' preset names with the files.
    findModEnvPresets();

    // The order of these calls is the order of the tabs. The stored "bottomTab" number selects a
    // page by position, so inserting or moving a tab changes which page an existing state opens.
    addTab ("Keys", keysPage.get(), false);
    addTab ("Xpress", xpressView.get(), false);
    addTab ("ADSR 1 + 2", adsrPage.get(), false);
    for (int k = 0; k < 3; ++k)
        addTab ("Mod Env " + number (k + 1), modEnvPages[(size_t) k].get(), false);
    addTab ("LFO 1 + 2", lfoPage12.get(), false);
    addTab ("LFO 3 + 4", lfoPage34.get(), false);
    addTab ("Matrix", matrixPage.get(), false);

    attachEnvelopePages();
    attachLfoPages();
    setSpecialTabMargin (1, 0.011f);
    matrixPage->attach (state);
    setCurrentTab ((int) state->getProperty ("bottomTab"));

    // The LFO pages lay themselves out from their bound "Osc Mode" switches.
    for (auto* page : { lfoPage12.get(), lfoPage34.get() })
    {
        // Calling the handler directly applies the switch's present state without toggling it. It
        // must come after attachLfoPages, which binds oscMode to its parameter.
        for (auto* side : { &page->a, &page->b })
            page->buttonClicked (&side->oscMode);
        page->showDisplaySettings();
    }

    if (mainScreen != nullptr)
    {
        // False limits the main screen to events on the handle itself, leaving out those of its
        // child components. The handles keep a plain pointer to the listener, so it must stay
        // alive as long as they can send mouse events.
        for (auto& row : adsrPage->rows) row.destination.addMouseListener (mainScreen, false);
        for (auto& page : modEnvPages)
            for (auto& row : page->rows) row.destination.addMouseListener (mainScreen, false);
        for (auto* page : { lfoPage12.get(), lfoPage34.get() })
            for (auto* side : { &page->a, &page->b })
                for (auto& row : side->rows) row.destination.addMouseListener (mainScreen, false);
        for (auto& row : matrixPage->rows) row.destination.addMouseListener (mainScreen, false);
        for (auto& column : xpressPage->columns)
        {
            column.dest.addMouseListener (mainScreen, false);
            for (auto& button : column.destinations) button.addMouseListener (mainScreen, false);
        }
    }

    // The ADSR page's eight rows are split evenly: rows 0 to 3 are driven by the first envelope,
    // rows 4 to 7 by the second.
    for (int k = 0; k < 8; ++k)
        adsrPage->rows[(size_t) k].setSourceId (k < 4 ? "adEn1" : "adEn2");
    for (int k = 0; k < 3; ++k)
        for (auto& row : modEnvPages[(size_t) k]->rows)
            row.setSourceId ("mEn" + number (k + 1));
}

void BottomTabbedScreen::attachEnvelopePages()
{
    auto* state = pluginState;
    // The slider index 2 * s + e interleaves the two envelopes: "e2De" has s = 1 and e = 1, so it
    // is bound to slider 3.
    static const char* const stages[] = { "At", "De", "Su", "Re" };
    // The page's sliders run attack 1, attack 2, decay 1, decay 2, ...
    for (int s = 0; s < 4; ++s)
        for (int e = 0; e < 2; ++e)
            state->attachSlider ("e" + number (e + 1) + stages[s], &adsrPage->envelopeSliders[(size_t) (2 * s + e)]);
    for (int k = 0; k < 8; ++k)
        state->attachSlider (amountId (k), &adsrPage->rows[(size_t) k].amount);
    // The ADSR page takes matrix rows 0 to 7. Here and on the other pages given a firstRow, it is
    // set before attach is called.
    adsrPage->firstRow = 0;
    adsrPage->attach (state);

    for (int p = 0; p < 3; ++p)
    {
        // The three pages take four rows each, 8 to 19. For p = 1 and k = 2 the row is 8 + 4 + 2 =
        // 14, bound to "r15Am".
        auto& page = *modEnvPages[(size_t) p];
        for (int k = 0; k < 4; ++k)
            state->attachSlider (amountId (8 + 4 * p + k), &page.rows[(size_t) k].amount);
        page.firstRow = 8 + 4 * p;
        page.sourceOffset = 2 + p;
        page.attach (state);
    }
}

void BottomTabbedScreen::attachLfoPages()
{
    auto* state = pluginState;
    // The source offsets carry on from the modulation envelopes' 2, 3 and 4: the first LFO pair
    // starts at 5 and the second, two sources later, at 7.
    lfoPage12->firstRow = 20; lfoPage12->sourceOffset = 5;
    lfoPage34->firstRow = 28; lfoPage34->sourceOffset = 7;
    lfoPage34->setSecondPairTitles();
    // The LFO displays offer the shape files of every sound pack.
    for (auto* page : { lfoPage12.get(), lfoPage34.get() })
        for (auto* side : { &page->a, &page->b })
            side->display.lfoFileMode = true;

    // Both counters run on across the two pages, giving "l1" to "l4" and consecutive amount rows.
    // The first page's two sides must use eight rows together, or the second page's sliders would
    // no longer start at its firstRow of 28.
    int lfo = 1, amountRow = 20;
    for (auto* page : { lfoPage12.get(), lfoPage34.get() })
    {
        page->attach (state);
        for (auto* side : { &page->a, &page->b })
        {
            const auto id = "l" + number (lfo);
            side->display.setWavetable (state->getWavetable (id + "Wa"));
            side->display.setPluginState (state);
            for (auto& row : side->rows)
            {
                row.setSourceId (id);
                // The increment belongs to the binding: each destination row uses up exactly one
                // matrix row, in side order.
                state->attachSlider (amountId (amountRow++), &row.amount);
            }
            state->attachSlider (id + "Sp", &side->speed);
            state->attachSlider (id + "Ga", &side->gain);
            state->attachSlider (id + "Ph", &side->phase);
            state->attachSlider (id + "Sm", &side->smooth);
            state->attachButton (id + "Re", &side->retrig);
            state->attachButton (id + "Bi", &side->bipolar);
            state->attachButton (id + "Fr", &side->sync);
            state->attachButton (id + "Os", &side->oscMode);
            state->attachComboBox (id + "Oc", &side->octave);
            ++lfo;
        }
    }
}

void BottomTabbedScreen::matrixReloaded (bool)
{
    // adsrPage stands for the whole set here: before setupTabs there is nothing to refresh.
    if (adsrPage == nullptr)
        return;
    adsrPage->refresh();
    for (auto& page : modEnvPages) page->refresh();
    lfoPage12->refresh();
    lfoPage34->refresh();
    matrixPage->refresh();
    xpressPage->refresh();
}

void BottomTabbedScreen::matrixRowUpdated (calvet::ModulationMatrixState::Row* row)
{
    if (row == nullptr || adsrPage == nullptr)
        return;
    // The ranges mirror the firstRow values given out at set-up: 0 to 19 for the envelopes, 20 to
    // 35 for the LFOs, 36 to 47 for the matrix page and 48 upwards for the expression page. Pages
    // of one group are refreshed together, so row 25 refreshes both LFO pages. Changing a page's
    // row count means changing these limits too.
    const int r = row->rowIndex;
    if (r > 47)
        xpressPage->refresh();
    else if (r >= 36)
        matrixPage->refresh();
    else if (r >= 20)
    {
        lfoPage12->refresh();
        lfoPage34->refresh();
    }
    else
    {
        adsrPage->refresh();
        for (auto& page : modEnvPages) page->refresh();
    }
}

void BottomTabbedScreen::sliderValueChanged (juce::Slider* s)
{
    // The knob is recognised by its address, so changes from other sliders fall through without
    // storing anything.
    for (int k = 0; k < 3; ++k)
        if (modEnvPages[(size_t) k] != nullptr && s == &modEnvPages[(size_t) k]->zoomSlider && pluginState != nullptr)
            pluginState->setProperty ("modEnv" + number (k + 1) + "Zoom", s->getValue());
}

void BottomTabbedScreen::setAnimationsDisabled (bool disabled)
{
    // The setting is not kept here: it reaches only pages that already exist, so call this after
    // setupTabs.
    if (keysPage != nullptr)
        keysPage->getKeyboard().setAnimationsDisabled (disabled);
    for (auto& page : modEnvPages)
        if (page != nullptr)
            page->envelopeEditor.getDisplay().setAnimationsDisabled (disabled);
}

void BottomTabbedScreen::setKeysBackgroundImage (const juce::Image& image)
{
    // Kept as well as passed on, so that an image set before setupTabs still reaches the keyboard
    // page.
    keysBackground = image;
    if (keysPage != nullptr) keysPage->setBackgroundImage (image);
}

void BottomTabbedScreen::setBlackKeyImage (const juce::Image& image)
{
    blackKey = image;
    if (keysPage != nullptr) keysPage->getKeyboard().setBlackKeyImage (image);
}

//==============================================================================
// Modulation-envelope presets

namespace
{
bool byPathIgnoringCase (const juce::File& a, const juce::File& b)
{
    // Equal paths give false, as std::sort needs a strict ordering.
    return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
}

/** The pack a listed preset file belongs to: <pack>/"Mod Env"/<file>. */
juce::File packOf (const juce::File& preset)
{
    // Two levels up: "Pads/Mod Env/Slow.modEnv" belongs to "Pads". The menu compares these folders
    // to tell where one pack ends and the next begins.
    return preset.getParentDirectory().getParentDirectory();
}
} // namespace

void BottomTabbedScreen::refreshModEnvPresetList()
{
    // Cleared before the state check, so without a state the list is empty rather than stale.
    modEnvPresetFiles.clear();
    if (pluginState == nullptr)
        return;

    // A pack, its "Mod Env" folder and each file are taken only when they stay inside the
    // content folder (a link out of it is skipped).
    const auto root = pluginState->getPresetFolder();
    auto packs = SampleLocation::findChildrenInside (root, root, juce::File::findDirectories);
    std::sort (packs.begin(), packs.end(), byPathIgnoringCase);

    for (const auto& pack : packs)
    {
        // The comparison is case-sensitive: only a folder spelled exactly like this is left out.
        if (pack.getFileName() == "FAVORITES")
            continue;

        // Files are sorted within their pack and appended pack by pack. This keeps each pack's
        // files next to each other, which buildModEnvPresetMenu needs to make one sub-menu per
        // pack.
        auto files = SampleLocation::findChildrenInside (root, pack.getChildFile ("Mod Env"), juce::File::findFiles, "*.modEnv");
        std::sort (files.begin(), files.end(), byPathIgnoringCase);
        modEnvPresetFiles.addArray (files);
    }
}

juce::PopupMenu BottomTabbedScreen::buildModEnvPresetMenu (int k) const
{
    juce::PopupMenu menu;
    if (! juce::isPositiveAndBelow (k, 3) || modEnvPages[(size_t) k] == nullptr)
        return menu;

    // An editor may hold no envelope; the name to tick is then empty.
    auto* envelope = modEnvPages[(size_t) k]->envelopeEditor.getEnvelope();
    const auto current = envelope != nullptr ? envelope->presetName : juce::String();
    for (int i = 0; i < modEnvPresetFiles.size();)
    {
        // The outer loop has no step of its own: the inner one moves i. Its first test compares a
        // file's pack with itself, so i advances at least once per sub-menu and the loop ends.
        const auto pack = packOf (modEnvPresetFiles.getReference (i));
        juce::PopupMenu packMenu;
        for (; i < modEnvPresetFiles.size() && packOf (modEnvPresetFiles.getReference (i)) == pack; ++i)
        {
            // Ids are list positions plus one, because a popup menu reports 0 when dismissed. With
            // two files in the first pack and one in the second, the ids are 1, 2 and 3. The tick
            // goes by name alone, so files of the same name in two packs are both ticked.
            const auto name = modEnvPresetFiles.getReference (i).getFileNameWithoutExtension();
            packMenu.addItem (i + 1, name, true, name == current);
        }
        menu.addSubMenu (pack.getFileName(), packMenu);
    }
    return menu;
}

void BottomTabbedScreen::findModEnvPresets()
{
    for (int k = 0; k < 3; ++k)
    {
        auto* envelope = modEnvPages[(size_t) k] != nullptr ? modEnvPages[(size_t) k]->envelopeEditor.getEnvelope() : nullptr;
        // A result of -1, for no envelope or no matching file, becomes position 0 below.
        const int found = envelope != nullptr ? SampleLocation::indexOfFileNamed (modEnvPresetFiles, envelope->presetName) : -1;
        modEnvPresetIndex[(size_t) k] = juce::jmax (0, found);
    }
}

void BottomTabbedScreen::applyModEnvPresetChoice (int k, int itemId)
{
    // Item 3 loads list entry 2.
    if (itemId >= 1)
        loadModEnvPresetAt (k, itemId - 1);
}

void BottomTabbedScreen::loadModEnvPresetAt (int k, int index)
{
    // The index is checked against the list as it is now, since a refresh may have shortened it
    // after the position was stored.
    if (! juce::isPositiveAndBelow (k, 3) || modEnvPages[(size_t) k] == nullptr
        || ! juce::isPositiveAndBelow (index, modEnvPresetFiles.size()))
        return;

    // The position moves even when the file is refused (the editor then keeps its shape),
    // so "<" and ">" can step past a damaged file.
    modEnvPresetIndex[(size_t) k] = index;
    modEnvPages[(size_t) k]->envelopeEditor.loadPreset (modEnvPresetFiles.getReference (index));
}

juce::File BottomTabbedScreen::modEnvSaveFolder() const
{
    if (pluginState == nullptr)
        return {};
    const auto pack = pluginState->getCurrentPackFolder();
    return pack.getChildFile ("Mod Env");
}

bool BottomTabbedScreen::saveModEnvPreset (int k, const juce::File& chosen)
{
    if (! juce::isPositiveAndBelow (k, 3) || modEnvPages[(size_t) k] == nullptr || chosen == juce::File())
        return false;

    // The extension is replaced, not appended: "Slow" and "Slow.txt" both become "Slow.modEnv".
    const auto file = chosen.withFileExtension ("modEnv");
    if (! modEnvPages[(size_t) k]->envelopeEditor.savePreset (file))
        return false;

    // The list is sorted, so the new file can land anywhere in it; it is read again and searched
    // rather than appended to.
    refreshModEnvPresetList();
    // The saved file is now the envelope's preset: "<" and ">" step on from it.
    const int index = modEnvPresetFiles.indexOf (file);
    // A file saved outside the packs' "Mod Env" folders is not listed. The position then stays
    // where it was, and the save still counts as successful.
    if (index >= 0)
        modEnvPresetIndex[(size_t) k] = index;
    return true;
}

int BottomTabbedScreen::envelopeIndexOf (calvet::ModulationEnvelopeComponent* editor) const noexcept
{
    // Matching by address gives -1 for a null pointer or an editor of another screen, and the
    // button handlers then do nothing.
    for (int k = 0; k < 3; ++k)
        if (modEnvPages[(size_t) k] != nullptr && editor == &modEnvPages[(size_t) k]->envelopeEditor)
            return k;
    return -1;
}

void BottomTabbedScreen::presetButtonClicked (calvet::ModulationEnvelopeComponent* editor)
{
    const int k = envelopeIndexOf (editor);
    if (k < 0)
        return;

    // Read again at each opening, so files added or removed on disk since the last time are taken
    // into account. It must come before the menu is built, as item ids are positions in this list.
    refreshModEnvPresetList();
    auto menu = buildModEnvPresetMenu (k);
    menu.setLookAndFeel (&getLookAndFeel());

    // The menu opens with the first ticked item in view, or item 1 when none is ticked.
    int visibleItem = 1;
    for (const auto& item : calvet::MenuRunner::menuItemsOf (menu))
        if (item.isTicked)
        {
            visibleItem = item.itemId;
            break;
        }

    auto options = juce::PopupMenu::Options().withTargetComponent (&editor->getPresetButton())
                                             .withItemThatMustBeVisible (visibleItem);
    // The choice can arrive after this screen has been deleted; the safe pointer is then null and
    // the choice is dropped. The envelope is captured by number, so no pointer to the editor is
    // kept.
    calvet::MenuRunner::show (menu, options, [safe = juce::Component::SafePointer<BottomTabbedScreen> (this), k] (int chosen)
                              {
                                  if (safe != nullptr)
                                      safe->applyModEnvPresetChoice (k, chosen);
                              });
}

void BottomTabbedScreen::saveClicked (calvet::ModulationEnvelopeComponent* editor)
{
    const int k = envelopeIndexOf (editor);
    if (k < 0)
        return;

    // A pack without the folder gets it on its first save. When it cannot be made the user is
    // told why: saved anywhere else the envelope would not be in the envelope menu.
    const auto folder = modEnvSaveFolder();
    // An empty answer means the folder is ready; other text is the reason shown to the user.
    if (const auto why = calvet::PackSaveFolder::prepare (pluginState != nullptr ? pluginState->getPresetFolder() : juce::File(),
                                                          folder, "Modulation envelopes");
        why.isNotEmpty())
    {
        // An empty std::function must not be called, and showAlert can be replaced from outside.
        if (showAlert)
            showAlert ("Could not save the envelope", why);
        return;
    }

    // Shared by the replaceable chooser and the native dialog, so both save in the same way and
    // both tolerate the screen being deleted meanwhile.
    auto onChosen = [safe = juce::Component::SafePointer<BottomTabbedScreen> (this), k] (const juce::File& file)
    {
        if (safe != nullptr)
            safe->saveModEnvPreset (k, file);
    };

    if (chooseSaveFile)
    {
        chooseSaveFile (folder, onChosen);
        return;
    }

    // Held as a member because the dialog runs asynchronously and the chooser has to live until it
    // calls back; a local one would be destroyed on return.
    saveChooser = std::make_unique<juce::FileChooser> ("Save...", folder, "*.modEnv");
    saveChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [onChosen] (const juce::FileChooser& chooser)
                              {
                                  // A cancelled dialog gives an empty file, so nothing is saved.
                                  if (chooser.getResult() != juce::File())
                                      onChosen (chooser.getResult());
                              });
}

void BottomTabbedScreen::previousClicked (calvet::ModulationEnvelopeComponent* editor)
{
    const int k = envelopeIndexOf (editor);
    // Stepping stops at the first entry and does not wrap round to the end.
    if (k < 0 || modEnvPresetIndex[(size_t) k] < 1)
        return;
    loadModEnvPresetAt (k, modEnvPresetIndex[(size_t) k] - 1);
}

void BottomTabbedScreen::nextClicked (calvet::ModulationEnvelopeComponent* editor)
{
    const int k = envelopeIndexOf (editor);
    // Stops at the last entry: with three files, position 2 gives 3 >= 3. An empty list stops here
    // too.
    if (k < 0 || modEnvPresetIndex[(size_t) k] + 1 >= modEnvPresetFiles.size())
        return;
    loadModEnvPresetAt (k, modEnvPresetIndex[(size_t) k] + 1);
}
