// The main screen's two oscillator wave displays and the bottom LFO pages' four: what each is
// given (wave, position knob, modulation value, menus, listeners), the phase and invert
// controls, the Osc+ position bars' preview, the animation switch and the LFO pages' file mode.
#include <gtest/gtest.h>
#include "gui/frame/MainUI.h"
#include "gui/synth/BottomTabbedScreen.h"
#include "core/VardexAudioProcessor.h"
#include "core/FloatArrayParameter.h"
#include "gui/frame/VardexAudioProcessorEditor.h"
#include "support/MainScreenWindow.h"
#include "support/TestEnvironment.h"
#include "gui/frame/MenuRunner.h"

namespace MainUIWaveDisplayTests
{

namespace
{
// Members are destroyed in reverse order, so the screen goes before the processor whose state it
// points to. Keep processor first: state binds to it while the struct is being built.
struct OpenScreen
{
    VardexAudioProcessor processor;
    calvet::PluginState& state = processor.getPluginState();
    std::unique_ptr<MainUI> ui;

    // Separate from construction, so a test can set parameters first and then build the screen
    // over them. Until this runs, ui is null.
    void open()
    {
        ui = std::make_unique<MainUI> (&state);
        ui->setBounds (0, 0, 2000, 1200);
    }

    // Takes a value from 0 to 1, not the knob's own units, and runs the pending update at once.
    // The assertion returns from this helper only: after an unknown id the test body goes on.
    void set (const juce::String& id, float normalised)
    {
        auto* p = state.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (normalised);
        p->flushPendingUpdate();
    }
};
} // namespace

TEST (MainUIWaveDisplays, EachOscillatorDisplayShowsItsWaveKnobAndModulation)
{
    OpenScreen s;
    s.open();
    auto& ui = *s.ui;
    auto* matrix = s.state.getModulationMatrixState();
    ASSERT_NE (matrix, nullptr);

    struct Case { WaveDisplaySelector* display; const char* wave; juce::Slider* knob; int destination; };
    const Case cases[] = {
        { &ui.oscAWaveDisplay, "o1Tab", &ui.oscAPositionKnob, 6 },
        { &ui.oscBWaveDisplay, "o2Tab", &ui.oscBPositionKnob, 14 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.display->getWavetable(), s.state.getWavetable (c.wave)) << c.wave;
        EXPECT_EQ (c.display->getPositionSlider(), c.knob) << c.wave;
        EXPECT_TRUE (c.display->thumbnailMenu) << c.wave;
        // Addresses are compared, not values: the display has to point at the matrix's live
        // number, and a copy that happened to be equal would fail.
        EXPECT_EQ ((const void*) c.display->modulationValue, (const void*) matrix->getCurrentValuePointer (c.destination)) << c.wave;
        EXPECT_EQ (c.display->getWavetableTitle(), c.display->getWavetable()->getDisplayName()) << c.wave;
        EXPECT_TRUE (c.display->getTooltip().isNotEmpty()) << c.wave;

        // The position knob moves the shown frame.
        const int frames = c.display->getWavetable()->getNumFrames();
        c.knob->setValue (1.0, juce::sendNotificationSync);
        // The top of the knob is the last frame index: 5 frames give 4. jmax keeps a table without
        // frames at 0 instead of -1.
        EXPECT_FLOAT_EQ (c.display->position, (float) juce::jmax (0, frames - 1)) << c.wave;
    }
}

TEST (MainUIWaveDisplays, PhaseAndInvertReachTheDisplaysAlsoWhenRestored)
{
    OpenScreen s;
    // These are set while no screen exists, so no later change can bring them to it: the displays
    // must pick up phase and invert while the screen is being built.
    s.set ("o1Ph", 0.25f);
    s.set ("o2In", 1.0f);
    s.open();
    auto& ui = *s.ui;
    // The knob is the reference, as 0.25 is a normalised value. The check for more than 0 stops
    // both sides from agreeing at zero.
    EXPECT_NEAR (ui.oscAWaveDisplay.startPhase, (float) ui.oscAPhaseKnob.getValue(), 1.0e-6f);
    EXPECT_GT (ui.oscAWaveDisplay.startPhase, 0.0f);
    EXPECT_TRUE (ui.oscBWaveDisplay.inverted);
    EXPECT_FALSE (ui.oscAWaveDisplay.inverted);

    ui.oscBPhaseKnob.setValue (ui.oscBPhaseKnob.getMaximum(), juce::sendNotificationSync);
    EXPECT_NEAR (ui.oscBWaveDisplay.startPhase, (float) ui.oscBPhaseKnob.getMaximum(), 1.0e-6f);
    ui.oscAInvertButton.setToggleState (true, juce::dontSendNotification);
    ui.buttonClicked (&ui.oscAInvertButton);
    EXPECT_TRUE (ui.oscAWaveDisplay.inverted);
}

TEST (MainUIWaveDisplays, AnOscPlusPositionBarPreviewsAFrameAndGivesThePositionBack)
{
    OpenScreen s;
    s.open();
    auto& ui = *s.ui;
    // These bars are not part of the screen, which can therefore tell them apart only by component
    // ID: wave1 goes with oscillator A and wave2 with B.
    GateComponent waveA, waveB;
    waveA.setComponentID ("wave1");
    waveB.setComponentID ("wave2");

    struct Case { GateComponent* bar; WaveDisplaySelector* display; WaveDisplaySelector* other; };
    const Case cases[] = { { &waveA, &ui.oscAWaveDisplay, &ui.oscBWaveDisplay },
                           { &waveB, &ui.oscBWaveDisplay, &ui.oscAWaveDisplay } };
    for (const auto& c : cases)
    {
        // Five frames keep the numbers distinct: a bar at 0.5 gives (5 - 1) x 0.5 = 2, neither the
        // starting position 1 nor the other display's 0.
        c.display->getWavetable()->setNumFrames (5);
        const int frames = c.display->getWavetable()->getNumFrames();
        ASSERT_EQ (frames, 5);
        c.display->position = 1.0f;
        c.other->position = 0.0f;
        ui.gateEditStarted (c.bar);
        ui.gateValueChanged (c.bar, 0.5f);
        EXPECT_FLOAT_EQ (c.display->position, (float) (frames - 1) * 0.5f);
        EXPECT_EQ (c.other->position, 0.0f);
        ui.gateEditEnded (c.bar);
        EXPECT_EQ (c.display->position, 1.0f);
    }
}

TEST (MainUIWaveDisplays, TheAnimationSwitchStopsAndRestartsTheDisplays)
{
    OpenScreen s;
    s.open();
    auto& ui = *s.ui;
    ui.setAnimationsDisabled (true);
    EXPECT_FALSE (ui.oscAWaveDisplay.isTimerRunning());
    EXPECT_FALSE (ui.oscBWaveDisplay.isTimerRunning());
    ui.setAnimationsDisabled (false);
    // A stopped JUCE timer reports an interval of 0, so 100 milliseconds shows both that it runs
    // again and at what rate.
    EXPECT_EQ (ui.oscAWaveDisplay.getTimerInterval(), 100);
    EXPECT_EQ (ui.oscBWaveDisplay.getTimerInterval(), 100);
}

TEST (MainUIWaveDisplays, TheLfoPagesDisplaysOfferTheShapeFilesAndShowTheBoundSettings)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    // Each setting goes to a different LFO before the pages are set up, so a page bound to the
    // wrong LFO shows up in the loop below.
    for (auto* id : { "l2Bi", "l3Ph", "l4Sm" })
    {
        auto* p = state.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (juce::String (id) == "l3Ph" ? 0.5f : 1.0f);
        p->flushPendingUpdate();
    }
    // An empty listener is enough in place of the main screen. It is declared before tabs so that
    // it outlives the pages set up with it.
    juce::MouseListener mainScreen;
    BottomTabbedScreen tabs;
    tabs.setupTabs (&state, &mainScreen);

    // Counts on across the pages: page 0 holds LFO 1 on side a and 2 on side b, page 1 holds 3 and
    // 4.
    int lfo = 1;
    for (int pageIndex = 0; pageIndex < 2; ++pageIndex)
    {
        auto* page = tabs.getLfoPage (pageIndex);
        for (auto* side : { &page->a, &page->b })
        {
            const auto wave = "l" + juce::String (lfo) + "Wa";
            EXPECT_TRUE (side->display.lfoFileMode) << wave;
            EXPECT_TRUE (side->display.thumbnailMenu) << wave;
            EXPECT_TRUE (side->display.smoothing) << wave;
            EXPECT_EQ (side->display.getWavetable(), state.getWavetable (wave)) << wave;
            EXPECT_EQ (side->display.drawCentreLine, lfo == 2) << wave;
            EXPECT_NEAR (side->display.startPhase, (float) side->phase.getValue(), 1.0e-6f) << wave;
            // The display's amount runs against the knob: a knob at 0 gives 1, and turning it up
            // lowers the amount.
            EXPECT_NEAR (side->display.smoothingAmount, 1.0f - (float) side->smooth.getValue(), 1.0e-6f) << wave;
            ++lfo;
        }
    }
    EXPECT_GT (tabs.getLfoPage (1)->a.display.startPhase, 0.0f);
    EXPECT_LT (tabs.getLfoPage (1)->b.display.smoothingAmount, 1.0f);

    // A wave loaded into an LFO reaches its page through the display: the drawn shape follows.
    auto* wave = state.getWavetable ("l3Wa");
    auto* shape = state.getFloatArrayParameter ("l3Edit");
    ASSERT_NE (shape, nullptr);
    std::vector<float> sine (4096);
    for (int i = 0; i < 4096; ++i)
        sine[(size_t) i] = std::sin (juce::MathConstants<float>::twoPi * (float) i / 4096.0f);
    wave->setData (sine.data(), 4096);
    wave->sendChangeMessage();
    // The sine peaks at sample 1024 of 4096 but is looked for at 512, so the shape holds the cycle
    // in 2048 points. Copying sample for sample would leave sin(pi / 4), about 0.71, here.
    EXPECT_NEAR (shape->values[512], 1.0f, 0.01f);

    // "Edit" on an LFO display opens that LFO's shape editor over its page.
    auto* page = tabs.getLfoPage (1);
    page->setSize (1456, 312);
    ASSERT_EQ (page->getEditor(), nullptr);
    page->a.display.buttonClicked (&page->a.display.getEditButton());
    ASSERT_NE (page->getEditor(), nullptr);
    // The pointers must match: the editor draws LFO 3's own shape parameter, not a copy or another
    // LFO's.
    EXPECT_EQ (page->getEditor()->surface.getDrawnShape(), shape);
}

// A real window: the pointer's own enter and exit order keeps the buttons up while it moves
// from the display onto "<", hides them when it leaves, and a click opens the frame menu.
TEST (MainUIWaveDisplays, OnDisplayTheButtonsFollowThePointerAndAClickOpensTheMenu)
{
    // Off the virtual display, this starts the test program again for this one test and goes no
    // further here. The string must equal the suite and test name above, so change them together.
    if (! vardextest::isOnVirtualDisplay())
        return vardextest::runTestOnVirtualDisplay ("MainUIWaveDisplays.OnDisplayTheButtonsFollowThePointerAndAClickOpensTheMenu", false);

    vardextest::MainScreenWindow window;
    auto* screen = window.screen;
    ASSERT_NE (screen, nullptr);
    ASSERT_TRUE (window.started);
    const auto at = [&] (juce::Component& c, juce::Point<float> local) { return window.at (c, local); };
    const auto send = [&] (juce::Point<float> p, juce::ModifierKeys mods) { window.send (p, mods); };

    auto& display = screen->oscAWaveDisplay;
    auto& previous = display.getPreviousButton();
    send (at (display, { 120.0f, 48.0f }), {});
    EXPECT_TRUE (display.isMouseOverSelector());
    EXPECT_TRUE (previous.isVisible());
    send (at (display, { 30.0f, 48.0f }), {});       // onto "<"
    EXPECT_TRUE (previous.isVisible());
    EXPECT_TRUE (display.getNextButton().isVisible());
    send (at (display, { 120.0f, 48.0f }), {});      // back onto the display
    EXPECT_TRUE (previous.isVisible());
    send (at (display, { 120.0f, 160.0f }), {});     // well below it
    EXPECT_FALSE (previous.isVisible());
    EXPECT_FALSE (display.isMouseOverSelector());

    // A click is three events at one point: hover, left button down, button up. The menu opens
    // from the message loop afterwards, hence the wait.
    send (at (display, { 120.0f, 48.0f }), {});
    send (at (display, { 120.0f, 48.0f }), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    send (at (display, { 120.0f, 48.0f }), {});
    EXPECT_TRUE (vardextest::dispatchUntil ([] { return vardextest::openMenuWindow() != nullptr; })) << "no menu opened";
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_TRUE (vardextest::dispatchUntil ([] { return vardextest::openMenuWindow() == nullptr; }));
}

// A shape chosen on an LFO display is what the LFO keeps: it is saved with the state and a
// fresh instance restores it.
TEST (MainUIWaveDisplays, AnLfoShapeChosenFromTheMenuIsSavedAndRestored)
{
    vardextest::installFactoryContent();
    juce::MemoryBlock saved;
    juce::String chosenName;
    {
        // The first processor lives only in this block, so the name restored below can come only
        // from the saved bytes.
        VardexAudioProcessor processor;
        auto& state = processor.getPluginState();
        calvet::WaveDisplaySelector display;
        display.lfoFileMode = true;
        display.setWavetable (state.getWavetable ("l1Wa"));
        display.setPluginState (&state);
        const auto menu = display.buildClickMenu();
        const auto items = calvet::MenuRunner::menuItemsOf (menu);
        int lastFactoryItem = 0;
        bool inFactory = false;
        // The list is flat: deeper entries belong to the last depth 0 entry before them. Ids above
        // 0 leave out headers, separators and submenu titles, and the last match wins.
        for (const auto& item : items)
        {
            if (item.depth == 0)
                inFactory = item.text == "Factory";
            else if (inFactory && item.itemId > 0)
            {
                lastFactoryItem = item.itemId;
                chosenName = item.text;
            }
        }
        ASSERT_GT (lastFactoryItem, 1) << "the Factory pack offers its shapes";
        // If the chosen shape were already loaded, the checks below would pass without any choice
        // being applied.
        ASSERT_NE (chosenName, state.getWavetable ("l1Wa")->getDisplayName());
        display.applyMenuChoice (lastFactoryItem);
        EXPECT_EQ (state.getWavetable ("l1Wa")->getDisplayName(), chosenName);
        processor.getStateInformation (saved);
    }

    VardexAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (restored.getPluginState().getWavetable ("l1Wa")->getDisplayName(), chosenName);
}

} // namespace MainUIWaveDisplayTests
