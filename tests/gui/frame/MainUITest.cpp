#include <gtest/gtest.h>
#include "tests/support/GuiTestHelpers.h"
#include "gui/frame/MainUI.h"
#include "content/library/AboutPage.h"
#include "core/VardexAudioProcessor.h"
#include "core/ParameterIDs.h"
#include "engine/modulation/ModulationNames.h"
#include "support/TestEnvironment.h"
#include <thread>

namespace MainUITests
{

namespace
{
void pumpMessages (int ms = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** A processor with its editor's content open, as a host shows it. */
struct OpenScreen
{
    VardexAudioProcessor processor;
    calvet::PluginState& state = processor.getPluginState();
    std::unique_ptr<MainUI> ui;

    OpenScreen()
    {
        // A host runs its message loop between creating the instance and opening its editor:
        // the refreshes the instance's own set-up asked for are done by then.
        pumpMessages();
        ui = std::make_unique<MainUI> (&state);
        ui->setBounds (0, 0, 2000, 1200);
    }

    void flush (const juce::String& id)
    {
        if (auto* p = state.getParameter (id))
            p->flushPendingUpdate();
    }
};

/** Every bound control of the screen with the parameter it follows. */
struct BoundControl
{
    juce::String name, id;
    juce::Component* component;
};

juce::Array<BoundControl> boundControls (MainUI& ui)
{
    juce::Array<BoundControl> result;
    for (const auto& child : MainUILayout::children())
        if (child.binding == MainUILayout::Binding::slider || child.binding == MainUILayout::Binding::button
            || child.binding == MainUILayout::Binding::comboBox)
            result.add ({ child.name, child.id, ui.findChild (child.name) });

    const char* filter1[] = { "fDr", "cut", "fRes", "fTra", "fEAm", "fAtt", "fHol", "fDecay", "fSus", "fRel" };
    const char* filter2[] = { "fDr2", "cut2", "fRes2", "fTra2", "f2EAm", "f2Att", "f2Hol", "f2Decay", "f2Sus", "f2Rel" };
    for (int f = 0; f < 2; ++f)
    {
        auto& panel = f == 0 ? ui.filter1Panel : ui.filter2Panel;
        const auto knobs = panel.knobs();
        for (int i = 0; i < knobs.size(); ++i)
            result.add ({ juce::String ("filter") + juce::String (f + 1) + "." + (f == 0 ? filter1 : filter2)[i],
                          (f == 0 ? filter1 : filter2)[i], knobs[i] });
        result.add ({ "filter type", f == 0 ? "fTyp" : "fTyp2", &panel.typeCombo });
        result.add ({ "filter slope", f == 0 ? "fSl" : "fSl2", &panel.slopeCombo });
    }
    return result;
}
} // namespace

// Every control moves its host parameter, and a host change moves the control back.
TEST (MainUI, EveryControlIsBoundBothWays)
{
    OpenScreen screen;
    const auto controls = boundControls (*screen.ui);
    EXPECT_GT (controls.size(), 70);

    for (const auto& c : controls)
    {
        auto* parameter = screen.state.getParameter (c.id);
        ASSERT_NE (parameter, nullptr) << c.name;
        ASSERT_NE (c.component, nullptr) << c.name;

        if (auto* slider = dynamic_cast<juce::Slider*> (c.component))
        {
            // Compared in the slider's units: the parameter's own units, or the normalised
            // value for parameters whose type maps it (frequencies, wheels). A few knobs
            // draw their range with a skew of their own.
            const auto tolerance = [slider] { return juce::jmax (0.01 * (slider->getMaximum() - slider->getMinimum()),
                                                                 slider->getInterval()); };
            const bool normalisedSlider = slider->getMinimum() == 0.0 && slider->getMaximum() == 1.0
                                          && std::abs (parameter->getRealValueFor (1.0f) - parameter->getRealValueFor (0.0f) - 1.0f) > 1.0e-3f;
            const auto shown = [&] { return normalisedSlider ? (double) parameter->getValue() : (double) parameter->getRealValue(); };

            // control -> parameter
            const double before = shown();
            slider->setValue (slider->proportionOfLengthToValue (before > slider->proportionOfLengthToValue (0.5) ? 0.2 : 0.8),
                              juce::sendNotificationSync);
            EXPECT_NEAR (shown(), slider->getValue(), tolerance()) << c.name;
            EXPECT_GT (std::abs (shown() - before), tolerance()) << c.name;

            // host -> control
            const float hostValue = parameter->getValue() > 0.5f ? 0.3f : 0.7f;
            parameter->setValueNotifyingHost (hostValue);
            parameter->flushPendingUpdate();
            EXPECT_NEAR (slider->getValue(), shown(), tolerance()) << c.name;
        }
        else if (auto* button = dynamic_cast<juce::Button*> (c.component))
        {
            const bool before = parameter->getValue() >= 0.5f;
            button->triggerClick();
            pumpMessages (1);
            EXPECT_EQ (parameter->getValue() >= 0.5f, ! before) << c.name;

            parameter->setValueNotifyingHost (before ? 1.0f : 0.0f);
            parameter->flushPendingUpdate();
            EXPECT_EQ (button->getToggleState(), before) << c.name;
        }
        else if (auto* box = dynamic_cast<juce::ComboBox*> (c.component))
        {
            ASSERT_GE (box->getNumItems(), 2) << c.name;
            box->setSelectedItemIndex (1, juce::sendNotificationSync);
            const float second = parameter->getValue();
            box->setSelectedItemIndex (0, juce::sendNotificationSync);
            EXPECT_NE (parameter->getValue(), second) << c.name;

            parameter->setValueNotifyingHost (second);
            parameter->flushPendingUpdate();
            EXPECT_EQ (box->getSelectedItemIndex(), 1) << c.name;
        }
        else
        {
            ADD_FAILURE() << c.name << " is no slider, button or combo box";
        }
    }
}

// The rings show what the audio thread publishes while notes play: an LFO routed to the
// filter 1 cutoff moves the cutoff knob's ring.
TEST (MainUI, RingsFollowThePublishedValuesWhileNotesPlay)
{
    OpenScreen screen;
    auto* matrix = screen.state.getModulationMatrixState();
    ASSERT_NE (matrix, nullptr);
    matrix->setRow (36, calvet::ModulationSource::lfo1, calvet::ModulationDestination::filter1Cutoff,
                    matrix->getSourceNames()[calvet::ModulationSource::lfo1],
                    matrix->getDestinationNames()[calvet::ModulationDestination::filter1Cutoff]);

    screen.processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    for (int block = 0; block < 40; ++block)
    {
        screen.processor.processBlock (buffer, midi);
        midi.clear();
    }

    EXPECT_NE (matrix->getCurrentValue (calvet::ModulationDestination::filter1Cutoff), 0.0f);
    auto& cutoff = screen.ui->filter1Panel.cutoffKnob;
    cutoff.timerCallback();
    EXPECT_TRUE (cutoff.isRingDrawn());

    // An unrouted control draws no ring.
    screen.ui->oscADetuneKnob.timerCallback();
    EXPECT_FALSE (screen.ui->oscADetuneKnob.isRingDrawn());
}

// A host may restore a project from its own thread: the screen changes nothing there and
// catches up on the message thread.
TEST (MainUI, StateLoadsFromAnotherThreadArePostedToTheMessageThread)
{
    OpenScreen screen;
    // A row changed behind the pages' back (as a loaded state does) shows only after a reload.
    auto* row = screen.state.getModulationMatrixState()->getRow (36);
    ASSERT_NE (row, nullptr);
    row->destinationName = "Reloaded";
    auto& caption = screen.ui->bottomTabs.getMatrixPage()->rows[0].destination;
    ASSERT_NE (caption.getButtonText(), "Reloaded");

    std::thread host ([&] {
        screen.ui->stateLoaded();
        screen.ui->hostStateRestored();
    });
    host.join();
    EXPECT_NE (caption.getButtonText(), "Reloaded");

    pumpMessages();
    EXPECT_EQ (caption.getButtonText(), "Reloaded");

    // A screen closed before the message arrives is skipped safely.
    std::thread late ([&] { screen.ui->stateLoaded(); });
    late.join();
    screen.ui.reset();
    pumpMessages();
}

// A host restoring a project (or "Load a saved state" in the Standalone) shows the restored
// patch's name and macro names, as a load from the browser does, even when its bank is the
// one already shown.
TEST (MainUI, AHostRestoreShowsTheRestoredPatchsNameAndMacroNames)
{
    OpenScreen screen;
    VardexAudioProcessor saved;
    auto xml = saved.getPluginState().createXml();
    xml->setAttribute ("preset", "Restored Patch");
    xml->setAttribute ("bank", screen.state.getBankName());
    saved.getPluginState().loadFromXml (*xml);
    saved.getPluginState().setStringParameter ("m1Na", "Wobble");
    juce::MemoryBlock blob;
    saved.getStateInformation (blob);

    ASSERT_NE (screen.ui->presetCombo.getText(), "Restored Patch");
    screen.processor.setStateInformation (blob.getData(), (int) blob.getSize());
    pumpMessages();
    EXPECT_EQ (screen.ui->presetCombo.getText(), "Restored Patch");
    EXPECT_EQ (screen.ui->macro1NameEditor.getText(), "Wobble");
}

// A macro name longer than its box shows from its start, as the preset and sample names do,
// after it was typed and Return pressed and when a restore shows it: not its end with the
// first visible letter cut.
TEST (MainUI, ALongMacroNameShowsItsStart)
{
    // The first letter lies wholly inside the box's text area.
    auto showsStart = [] (juce::TextEditor& box)
    { return box.getTextBounds ({ 0, 1 }).getBounds().getX() >= box.getBorder().getLeft(); };
    const juce::String names[] = { "Brightness Amount", "Filter Cutoff Sweep", "Reverb Size And Mix" };

    {
        SCOPED_TRACE ("typed, then Return");
        OpenScreen screen;
        juce::TextEditor* boxes[] = { &screen.ui->macro1NameEditor, &screen.ui->macro2NameEditor, &screen.ui->macro3NameEditor };
        for (int k = 0; k < 3; ++k)
        {
            auto& box = *boxes[k];
            box.selectAll();
            box.insertTextAtCaret (names[k]);
            ASSERT_FALSE (showsStart (box)) << "the name fits its box: the case shows nothing";
            EXPECT_TRUE (box.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
            pumpMessages();
            EXPECT_EQ (screen.state.getStringParameter ("m" + juce::String (k + 1) + "Na"), names[k]);
            EXPECT_TRUE (showsStart (box)) << k + 1;
        }
    }
    {
        SCOPED_TRACE ("restored");
        OpenScreen screen;
        VardexAudioProcessor saved;
        for (int k = 0; k < 3; ++k)
            saved.getPluginState().setStringParameter ("m" + juce::String (k + 1) + "Na", names[k]);
        juce::MemoryBlock blob;
        saved.getStateInformation (blob);
        screen.processor.setStateInformation (blob.getData(), (int) blob.getSize());
        pumpMessages();
        juce::TextEditor* boxes[] = { &screen.ui->macro1NameEditor, &screen.ui->macro2NameEditor, &screen.ui->macro3NameEditor };
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ (boxes[k]->getText(), names[k]);
            EXPECT_TRUE (showsStart (*boxes[k])) << k + 1;
        }
    }
}

TEST (MainUI, FilterTabsMonoAndAnimationSwitch)
{
    OpenScreen screen;
    auto& ui = *screen.ui;

    ui.filter2TabButton.triggerClick();
    pumpMessages (1);
    EXPECT_FALSE (ui.filter1Panel.isVisible());
    EXPECT_TRUE (ui.filter2Panel.isVisible());
    EXPECT_EQ ((int) screen.state.getProperty ("filterTab"), 1);

    // Reopened, the screen shows filter 2 again.
    screen.ui = std::make_unique<MainUI> (&screen.state);
    EXPECT_TRUE (screen.ui->filter2Panel.isVisible());
    EXPECT_TRUE (screen.ui->filter2TabButton.getToggleState());

    auto* mono = screen.state.getParameter (ParameterIDs::moPo);
    mono->setValueNotifyingHost (1.0f);
    mono->flushPendingUpdate();
    pumpMessages (1);
    EXPECT_FALSE (screen.ui->polyphonySlider.isEnabled());
    mono->setValueNotifyingHost (0.0f);
    mono->flushPendingUpdate();
    pumpMessages (1);
    EXPECT_TRUE (screen.ui->polyphonySlider.isEnabled());

    auto* matrix = screen.state.getModulationMatrixState();
    matrix->setCurrentValue (23, 0.5f);
    auto& envelopeDisplay = screen.ui->ampEnvelopePanel->getDisplay();
    screen.ui->setAnimationsDisabled (true);
    EXPECT_EQ (matrix->getCurrentValue (23), 0.0f);
    EXPECT_FALSE (screen.ui->oscAPositionKnob.isTimerRunning());
    EXPECT_FALSE (envelopeDisplay.isAnimating());
    EXPECT_FALSE (screen.ui->filter1Panel.display.isTimerRunning());
    EXPECT_FALSE (screen.ui->filter2Panel.display.isTimerRunning());
    screen.ui->setAnimationsDisabled (false);
    EXPECT_TRUE (screen.ui->oscAPositionKnob.isTimerRunning());
    EXPECT_TRUE (envelopeDisplay.isAnimating());
    EXPECT_TRUE (screen.ui->filter1Panel.display.isTimerRunning());
}

// The pages the screen hosts are the working panels, each under its tab, and the
// settings page reaches the screen through its host interface.
TEST (MainUI, HostsTheRealPages)
{
    OpenScreen screen;
    auto& ui = *screen.ui;

    struct Page { int index; const char* name; bool (*isReal) (juce::Component*); };
    const Page centre[] = {
        { 1, "Sequencer", [] (juce::Component* c) { return dynamic_cast<StepSequencerUI*> (c) != nullptr; } },
        { 2, "Browser", [] (juce::Component* c) { return dynamic_cast<PresetBrowser*> (c) != nullptr; } },
        { 3, "Effects", [] (juce::Component* c) { return dynamic_cast<TabbedScreen*> (c) != nullptr; } },
        { 4, "Expansions", [] (juce::Component* c) { return dynamic_cast<Expansions*> (c) != nullptr; } },
        { 5, "Settings", [] (juce::Component* c) { return dynamic_cast<SettingsComponent*> (c) != nullptr; } },
    };
    for (const auto& page : centre)
    {
        auto* content = ui.centreTabs.getTabContent (page.index);
        ASSERT_NE (content, nullptr) << page.name;
        EXPECT_TRUE (page.isReal (content)) << page.name;
        EXPECT_EQ (ui.centreTabs.getTabButton (page.index)->getButtonText(), page.name);
    }

    auto& bottom = ui.bottomTabs;
    struct BottomPage { int index; juce::Component* page; };
    const BottomPage bottomPages[] = {
        { 0, bottom.getKeysPage() }, { 1, bottom.getXpressPage() }, { 2, bottom.getAdsrPage() },
        { 3, bottom.getModEnvPage (0) }, { 4, bottom.getModEnvPage (1) }, { 5, bottom.getModEnvPage (2) },
        { 6, bottom.getLfoPage (0) }, { 7, bottom.getLfoPage (1) }, { 8, bottom.getMatrixPage() },
    };
    ASSERT_EQ (bottom.getNumTabs(), 9);
    for (const auto& page : bottomPages)
    {
        // A page may sit inside a scrolling view that is the tab's content.
        auto* content = bottom.getTabContent (page.index);
        ASSERT_NE (page.page, nullptr) << page.index;
        ASSERT_NE (content, nullptr) << page.index;
        EXPECT_TRUE (content == page.page || content->isParentOf (page.page)) << page.index;
    }

    for (auto* panel : { &ui.filter1Panel, &ui.filter2Panel })
        EXPECT_EQ (panel->display.getParentComponent(), panel);

    SettingsHost& host = ui;
    EXPECT_EQ (host.getHostComponent(), &ui);
    EXPECT_EQ (host.getPresetBrowser(), ui.presetBrowser.get());
    EXPECT_EQ (host.getSettingsPage(), &ui.settingsPage);
}

namespace
{
/** The places of the two word marks, in the screen's coordinates. */
juce::Array<juce::Rectangle<int>> wordMarkAreas (const MainUI& ui)
{
    return { ui.makerLogo.getBounds().withPosition (886, 49), ui.productLogo.getBounds().withPosition (865, 814) };
}

/** How many pixels of the word marks' places the marks change: the screen painted as it
    is against the screen painted without them. */
int pixelsTheWordMarksChange (MainUI& ui)
{
    const auto with = vardextest::paintToImage (ui);
    const auto maker = ui.makerLogo, product = ui.productLogo;
    ui.makerLogo = {};
    ui.productLogo = {};
    const auto without = vardextest::paintToImage (ui);
    ui.makerLogo = maker;
    ui.productLogo = product;

    int changed = 0;
    for (const auto& area : wordMarkAreas (ui))
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                changed += with.getPixelAt (x, y) != without.getPixelAt (x, y) ? 1 : 0;
    return changed;
}
} // namespace

// The word marks lie over the screen's own children, but a page laid over the whole screen
// covers them like everything else below it: at 1000x600 the product mark sat on the About
// page's closing line.
TEST (MainUI, PagesOverTheScreenCoverItsWordMarks)
{
    struct Page
    {
        const char* name;
        bool contentMissing; // the finder opens with the screen when there is no content folder
        std::function<juce::Component* (MainUI&)> open;
    };
    const Page pages[] = {
        { "About page", false, [] (MainUI& ui) -> juce::Component*
          {
              auto& general = ui.settingsPage.getGeneralTab();
              general.buttonClicked (&general.aboutButton);
              return general.getAboutPage();
          } },
        { "wavetable editor", false, [] (MainUI& ui) -> juce::Component*
          {
              ui.editRequested (&ui.oscAWaveDisplay);
              return ui.wavetableEditor.get();
          } },
        { "content-folder finder", true, [] (MainUI& ui) -> juce::Component*
          {
              ui.findLibraryPage->setVisible (true);
              return ui.findLibraryPage.get();
          } },
    };

    for (const auto& page : pages)
    {
        VardexAudioProcessor processor;
        if (page.contentMissing)
            processor.getPluginState().setProductName ("Vardex Without Content");
        MainUI ui (&processor.getPluginState());
        ui.setBounds (0, 0, 2000, 1200);
        if (page.contentMissing)
        {
            ASSERT_NE (ui.findLibraryPage, nullptr);
        }
        // Without a content folder the finder covers the screen from the start; the other pages
        // are looked at without it.
        if (ui.findLibraryPage != nullptr)
            ui.findLibraryPage->setVisible (false);
        ASSERT_TRUE (ui.makerLogo.isValid() && ui.productLogo.isValid());
        vardextest::paintToImage (ui); // the first paint shows the macro names

        EXPECT_GT (pixelsTheWordMarksChange (ui), 500) << page.name << ": the marks show over the bare screen";

        auto* opened = page.open (ui);
        ASSERT_NE (opened, nullptr) << page.name;
        ASSERT_EQ (opened->getParentComponent(), &ui) << page.name;
        ASSERT_TRUE (opened->isVisible()) << page.name;
        for (const auto& area : wordMarkAreas (ui))
            ASSERT_TRUE (opened->getBounds().contains (area)) << page.name;
        EXPECT_EQ (pixelsTheWordMarksChange (ui), 0) << page.name;
    }
}

// The sound-pack button's text takes the accent colour when the screen gets its
// look-and-feel and when the colour page sets a new main colour; painting changes no
// component.
TEST (MainUI, PackButtonFollowsTheAccentColourOutsidePaint)
{
    const int accent = 0xd56d;
    auto textColour = [] (MainUI& ui) { return ui.expansionButton.findColour (juce::ToggleButton::textColourId); };

    juce::LookAndFeel_V4 lookAndFeel;
    lookAndFeel.setColour (accent, juce::Colours::orange);
    OpenScreen screen;
    juce::Component editor;
    editor.setLookAndFeel (&lookAndFeel);
    editor.addAndMakeVisible (*screen.ui);
    EXPECT_EQ (textColour (*screen.ui), juce::Colours::orange);

    // A colour change that has not been announced yet: a paint leaves the button alone.
    lookAndFeel.setColour (accent, juce::Colours::purple);
    juce::Image image (juce::Image::ARGB, 200, 120, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (0.1f));
    screen.ui->paintEntireComponent (g, true);
    EXPECT_EQ (textColour (*screen.ui), juce::Colours::orange);

    // The colour page announces it as it does after every main-colour change.
    screen.ui->refreshMacroNames();
    EXPECT_EQ (textColour (*screen.ui), juce::Colours::purple);

    juce::LookAndFeel_V4 other;
    other.setColour (accent, juce::Colours::teal);
    editor.setLookAndFeel (&other);
    EXPECT_EQ (textColour (*screen.ui), juce::Colours::teal);

    editor.removeChildComponent (screen.ui.get());
    editor.setLookAndFeel (nullptr);
}

// The macro names are drawn in the look-and-feel's text-editor colour (the skin's main colour)
// whatever their history: names a restore changed, a name it left as it was, and the names of
// a screen built afresh on the same patch; a new colour announced by the colour page reaches
// all three.
TEST (MainUI, MacroNamesTakeTheSkinColourWhateverTheirHistory)
{
    juce::LookAndFeel_V4 lookAndFeel;
    lookAndFeel.setColour (juce::TextEditor::textColourId, juce::Colours::orange);

    /** A screen inside a window that has the look-and-feel, painted once as a window shows it. */
    struct InWindow
    {
        InWindow (MainUI& screen, juce::LookAndFeel& lf) : ui (screen)
        {
            window.setLookAndFeel (&lf);
            window.addAndMakeVisible (ui);
            vardextest::paintToImage (ui);
        }
        ~InWindow()
        {
            window.removeChildComponent (&ui);
            window.setLookAndFeel (nullptr);
        }
        /** The colours of the three names, in order. */
        juce::String inks() const
        {
            juce::StringArray result;
            for (auto* box : { &ui.macro1NameEditor, &ui.macro2NameEditor, &ui.macro3NameEditor })
                result.add (vardextest::inkColoursOf (*box));
            return result.joinIntoString (" | ");
        }
        MainUI& ui;
        juce::Component window;
    };

    VardexAudioProcessor saved;
    saved.getPluginState().setStringParameter ("m1Na", "Growl");
    saved.getPluginState().setStringParameter ("m2Na", "Bite"); // "m3Na" stays "Macro 3"
    juce::MemoryBlock blob;
    saved.getStateInformation (blob);

    OpenScreen restored;
    InWindow restoredWindow (*restored.ui, lookAndFeel);
    restored.processor.setStateInformation (blob.getData(), (int) blob.getSize());
    pumpMessages();
    ASSERT_EQ (restored.ui->macro1NameEditor.getText(), "Growl");
    ASSERT_EQ (restored.ui->macro3NameEditor.getText(), "Macro 3");

    VardexAudioProcessor freshProcessor;
    freshProcessor.setStateInformation (blob.getData(), (int) blob.getSize());
    pumpMessages();
    MainUI fresh (&freshProcessor.getPluginState());
    fresh.setBounds (0, 0, 2000, 1200);
    InWindow freshWindow (fresh, lookAndFeel);

    const juce::String orange ("FFFFA500 | FFFFA500 | FFFFA500");
    EXPECT_EQ (restoredWindow.inks(), orange) << "after a restore into the open screen";
    EXPECT_EQ (freshWindow.inks(), orange) << "a screen built on the restored patch";

    lookAndFeel.setColour (juce::TextEditor::textColourId, juce::Colours::purple);
    restored.ui->refreshMacroNames();
    EXPECT_EQ (restoredWindow.inks(), "FF800080 | FF800080 | FF800080") << "a new main colour";
}

TEST (MainUI, MacroNameReturnRenamesTheHostParameter)
{
    OpenScreen screen;
    screen.ui->macro3NameEditor.setText ("Wobble", false);
    screen.ui->textEditorReturnKeyPressed (screen.ui->macro3NameEditor);
    EXPECT_EQ (screen.state.getStringParameter ("m3Na"), "Wobble");
    EXPECT_EQ (screen.state.getParameter ("mac3")->getName (100), "Wobble");
    EXPECT_NE (screen.state.getParameter ("mac1")->getName (100), "Wobble");
}

TEST (MainUI, WavetableSteppingStopsAtTheEnds)
{
    struct Case { int index, delta, count, expected; };
    const Case cases[] = { { 2, 1, 5, 3 }, { 4, 1, 5, -1 }, { 0, -1, 5, -1 }, { 1, -1, 5, 0 }, { 0, 1, 0, -1 } };
    for (const auto& c : cases)
        EXPECT_EQ (MainUI::steppedWavetableIndex (c.index, c.delta, c.count), c.expected);
}

TEST (MainUI, MeterReading)
{
    EXPECT_EQ (MainUI::meterValueFor (0.0f), -46.0);
    EXPECT_EQ (MainUI::meterValueFor (-1.0f), -46.0);
    EXPECT_NEAR (MainUI::meterValueFor (1.0f), 0.0, 1.0e-9);
    EXPECT_NEAR (MainUI::meterValueFor (0.5f), -6.0206, 1.0e-3);
}

// Each filter panel's display follows its own filter: its parameters, its published
// cutoff and resonance modulation, and the processor's sample rate; a preset load hands
// it the loaded values.
TEST (MainUI, FilterDisplaysFollowTheirOwnFilter)
{
    OpenScreen screen;
    screen.processor.setRateAndBufferSizeDetails (96000.0, 512);
    auto& one = screen.ui->filter1Panel.display;
    auto& two = screen.ui->filter2Panel.display;
    auto* matrix = screen.state.getModulationMatrixState();

    struct Case { VAStateFilterDisplay* display; const char *cutoff, *resonance, *type, *slope; int cutoffRing, resonanceRing; };
    for (const auto& c : { Case { &one, "cut", "fRes", "fTyp", "fSl", 23, 24 },
                           Case { &two, "cut2", "fRes2", "fTyp2", "fSl2", 34, 35 } })
    {
        EXPECT_EQ (c.display->cutoffParameter, screen.state.getParameter (c.cutoff));
        EXPECT_EQ (c.display->resonanceParameter, screen.state.getParameter (c.resonance));
        EXPECT_EQ (c.display->cutoffModulation, matrix->getCurrentValuePointer (c.cutoffRing));
        EXPECT_EQ (c.display->resonanceModulation, matrix->getCurrentValuePointer (c.resonanceRing));

        auto set = [&screen] (const char* id, const char* text)
        {
            auto* p = screen.state.getParameter (id);
            p->setValueNotifyingHost (p->getValueForText (text));
            screen.flush (id);
        };
        set (c.type, "Bandpass");
        set (c.slope, "24");
        set (c.cutoff, "750");
        auto* resonance = screen.state.getParameter (c.resonance);
        resonance->setValueNotifyingHost (0.7f);
        screen.flush (c.resonance);
        EXPECT_EQ (c.display->getKind(), 3);
        EXPECT_EQ (c.display->getSlope(), 1);
        EXPECT_NEAR (c.display->getCutoff(), 750.0f, 1.0f);
        EXPECT_FLOAT_EQ (c.display->getResonance(), resonance->getRealValue());

        c.display->timerCallback();
        EXPECT_EQ (c.display->getSampleRate(), 96000.0);
    }

    // Filter 1's modulation moves filter 1's curve only.
    matrix->setCurrentValue (23, 0.1f);
    EXPECT_NEAR (one.getEffectiveCutoff(), 750.0f + 1500.0f, 2.0f);
    EXPECT_NEAR (two.getEffectiveCutoff(), 750.0f, 2.0f);
    matrix->setCurrentValue (35, 0.2f);
    const float knob = one.getResonance();
    EXPECT_FLOAT_EQ (two.getEffectiveResonance(), knob + 0.2f);
    EXPECT_FLOAT_EQ (one.getEffectiveResonance(), knob);
    matrix->setCurrentValue (23, 0.0f);
    matrix->setCurrentValue (35, 0.0f);

    // A closed screen leaves the parameters' listener lists: changing them later is safe.
    screen.ui.reset();
    auto* type = screen.state.getParameter ("fTyp");
    type->setValueNotifyingHost (type->getValueForText ("Notch"));
    type->flushPendingUpdate();
}

// An editor opened before any sound shows empty meters, and a level moves them: a meter
// that starts at the slider's own zero sits at 0 dB, full bars over silence.
TEST (MainUI, MetersRestAtSilenceUntilALevelArrives)
{
    OpenScreen screen;
    auto& ui = *screen.ui;
    for (auto* meter : { &ui.leftMeter, &ui.rightMeter })
        EXPECT_DOUBLE_EQ (meter->getValue(), meter->getMinimum()) << meter->getName();

    ui.levelsChanged (0.5f, 1.0f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_NEAR (ui.leftMeter.getValue(), -6.02, 0.01);
    EXPECT_NEAR (ui.rightMeter.getValue(), 0.0, 1.0e-9);
}

// The meter timer brings a level every 40 ms while sound plays: a meter drawn from its
// strip repaints only when the level reaches another frame.
TEST (MainUI, MetersRepaintOnlyWhenTheLevelShowsAnotherFrame)
{
    OpenScreen screen;
    auto& ui = *screen.ui;
    juce::Image strip (juce::Image::RGB, 8, 101 * 8, true);
    for (auto* meter : { &ui.leftMeter, &ui.rightMeter })
        meter->setFilmStrip (strip, 101, true);
    auto& left = vardextest::countRepaints (ui.leftMeter);
    auto& right = vardextest::countRepaints (ui.rightMeter);

    struct Step { float left, right; int leftRepaints, rightRepaints; };
    const Step steps[] = {
        { 0.0f, 0.0f, 0, 0 },          // silence over silence
        { 0.5f, 0.25f, 1, 1 },
        { 0.5f, 0.25f, 1, 1 },         // the same levels
        { 0.501f, 0.2501f, 1, 1 },     // within the same frames
        { 0.6f, 0.25f, 2, 1 },
        { 0.0f, 0.0f, 3, 2 },
    };
    for (const auto& s : steps)
    {
        ui.levelsChanged (s.left, s.right);
        EXPECT_EQ (left.count, s.leftRepaints) << s.left;
        EXPECT_EQ (right.count, s.rightRepaints) << s.right;
    }
    EXPECT_DOUBLE_EQ (ui.leftMeter.getValue(), ui.leftMeter.getMinimum());
}

} // namespace MainUITests
