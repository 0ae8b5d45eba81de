// What the main screen animates and how a musician switches it: "Disable All Animations"
// over every timer it stops, "Rainbow Mode" while a chord plays, and the knobs' drag.
#include <gtest/gtest.h>
#include "gui/frame/MainUI.h"
#include "gui/frame/VardexAudioProcessorEditor.h"
#include "gui/frame/CalvetDefaultLookAndFeel.h"
#include "core/VardexAudioProcessor.h"
#include "core/ParameterIDs.h"
#include "support/GuiTestHelpers.h"
#include "support/TestEnvironment.h"
#include <functional>

namespace
{
/** One timer under the animation switch: whether it runs, at which period, and the period
    it must run at once animations are switched back on. */
struct AnimatedTimer
{
    juce::String name;
    std::function<bool()> running;
    std::function<int()> interval;
    int restartMs;
};

void addTimer (juce::Array<AnimatedTimer>& list, const juce::String& name, juce::Timer& timer, int restartMs)
{
    list.add ({ name, [&timer] { return timer.isTimerRunning(); }, [&timer] { return timer.getTimerInterval(); }, restartMs });
}

void addKnobsUnder (juce::Array<AnimatedTimer>& list, const juce::String& prefix, juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* knob = dynamic_cast<calvet::Knob*> (child))
            addTimer (list, prefix + "/" + knob->getName() + juce::String (list.size()), *knob, 66);
        addKnobsUnder (list, prefix, *child);
    }
}

/** Every timer the switch stops, with the period it restarts at. */
juce::Array<AnimatedTimer> animatedTimers (MainUI& ui)
{
    juce::Array<AnimatedTimer> list;

    // The main screen's knobs (the wheels and meters are no rings: they stay as they are).
    for (const auto& child : MainUILayout::children())
        if (child.isKnob() && child.filmStripMargin > 0)
            addTimer (list, child.name, *dynamic_cast<calvet::Knob*> (ui.findChild (child.name)), 66);

    addTimer (list, "oscAWaveDisplay", ui.oscAWaveDisplay, 100);
    addTimer (list, "oscBWaveDisplay", ui.oscBWaveDisplay, 100);

    auto& ampDisplay = ui.ampEnvelopePanel->getDisplay();
    list.add ({ "amp envelope display", [&ampDisplay] { return ampDisplay.isAnimating(); },
                [&ampDisplay] { return ampDisplay.getAnimationInterval(); }, 100 });

    auto& keyboard = ui.bottomTabs.getKeysPage()->getKeyboard();
    list.add ({ "keyboard", [&keyboard] { return keyboard.isAnimating(); },
                [&keyboard] { return keyboard.getAnimationInterval(); }, 100 });

    for (int k = 0; k < 3; ++k)
    {
        auto& display = ui.bottomTabs.getModEnvPage (k)->envelopeEditor.getDisplay();
        list.add ({ "mod env display " + juce::String (k + 1), [&display] { return display.isAnimating(); },
                    [&display] { return display.getAnimationInterval(); }, 100 });
    }

    for (auto* panel : { &ui.filter1Panel, &ui.filter2Panel })
    {
        addTimer (list, panel->getName() + " display", panel->display, 66);
        for (auto* knob : panel->knobs())
            addTimer (list, panel->getName() + " knob " + juce::String (list.size()), *knob, 66);
    }

    // Every effect panel's knobs, except the EQ's: they show no modulation ring, and the
    // EQ panel leaves the switch alone.
    for (auto* rack : { &ui.effectRack1Panel, &ui.effectRack2Panel })
        for (int i = 0; i < MultiFXComponent::getEffectNames().size(); ++i)
            if (auto* panel = rack->getPanel (i); panel != nullptr && MultiFXComponent::getEffectNames()[i] != "EQ")
                addKnobsUnder (list, (rack == &ui.effectRack1Panel ? "rack 1 " : "rack 2 ") + MultiFXComponent::getEffectNames()[i], *panel);

    return list;
}

void expectAllStopped (const juce::Array<AnimatedTimer>& timers, const char* when)
{
    for (const auto& t : timers)
        EXPECT_FALSE (t.running()) << t.name << " " << when;
}

void expectAllRestarted (const juce::Array<AnimatedTimer>& timers, const char* when)
{
    for (const auto& t : timers)
    {
        EXPECT_TRUE (t.running()) << t.name << " " << when;
        EXPECT_EQ (t.interval(), t.restartMs) << t.name << " " << when;
    }
}

/** A processor whose content folder holds the given "Settings.txt", and its open screen. */
struct ScreenWithSettings
{
    explicit ScreenWithSettings (const juce::String& settings)
    {
        folder.getChildFile ("Expansions").createDirectory();
        folder.getChildFile ("Settings.txt").replaceWithText (settings);
        state.setDataFolder (folder);
        state.setPresetLocation (folder.getChildFile ("Expansions"), "vardexPreset");
        ui = std::make_unique<MainUI> (&state);
        ui->setBounds (0, 0, 2000, 1200);
    }

    juce::File folder = vardextest::makeTemporaryFolder ("animations");
    VardexAudioProcessor processor;
    calvet::PluginState& state = processor.getPluginState();
    std::unique_ptr<MainUI> ui;
};
} // namespace

// "Disable All Animations" stops every timer it is meant to stop, wherever it lives (main
// screen, keyboard, envelope displays, filter panels, both effect racks), and switching it
// off starts each again at its own rate. The switch is read from the saved settings when a
// screen opens and toggled from the settings page as a musician does.
TEST (MainUIAnimations, TheSwitchStopsAndRestartsEveryAnimatedTimer)
{
    ScreenWithSettings screen ("<Settings DisableAnimations=\"1\"/>");
    auto& ui = *screen.ui;
    const auto timers = animatedTimers (ui);
    ASSERT_GT (timers.size(), 36 + 2 + 1 + 1 + 3 + 2 + 20 + 2 * 8);

    auto& toggle = ui.settingsPage.getGeneralTab().animationsButton;
    ASSERT_TRUE (toggle.getToggleState());
    expectAllStopped (timers, "in a screen opened with the switch saved on");
    EXPECT_TRUE (ui.isTimerRunning()) << "the main screen's own timer keeps the wheels and colours going";

    toggle.setToggleState (false, juce::sendNotificationSync);
    expectAllRestarted (timers, "after the switch went off");
    EXPECT_TRUE (screen.folder.getChildFile ("Settings.txt").loadFileAsString().contains ("DisableAnimations=\"0\""));

    toggle.setToggleState (true, juce::sendNotificationSync);
    expectAllStopped (timers, "after the switch went on again");
    EXPECT_TRUE (ui.isTimerRunning());

    ui.setAnimationsDisabled (false);
    expectAllRestarted (timers, "after the main screen was told directly");
}

// A screen opened with animations on (the switch saved off, or never saved) runs every
// timer at its animated rate from the start: the 36 knobs too, which were built at 40 ms
// and were gathered only after the settings page had applied the switch.
TEST (MainUIAnimations, AScreenOpenedWithAnimationsOnRunsEveryTimerAtItsRate)
{
    for (const char* settings : { "<Settings DisableAnimations=\"0\"/>", "<Settings/>" })
    {
        ScreenWithSettings screen (settings);
        auto& ui = *screen.ui;
        ASSERT_FALSE (ui.settingsPage.getGeneralTab().animationsButton.getToggleState()) << settings;
        expectAllRestarted (animatedTimers (ui), settings);
    }
}

// "Rainbow Mode" with a chord played from the on-screen keyboard: the key-down and
// modulation-ring colours leave the colour page's values, their hue raised by the output
// level of each tick, and come back within one tick of the switch going off.
TEST (MainUIRainbow, ColoursFollowTheOutputLevelAndReturnWhenSwitchedOff)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* window = dynamic_cast<VardexAudioProcessorEditor*> (editor.get());
    ASSERT_NE (window, nullptr);
    auto* ui = dynamic_cast<MainUI*> (window->getContent());
    ASSERT_NE (ui, nullptr);
    ui->stopTimer(); // the test drives the ticks
    auto* meter = state.getLevelMeter ("Meter");
    ASSERT_NE (meter, nullptr);

    auto& settings = ui->settingsPage;
    const auto main = settings.getMainColour(), modulation = settings.getModulationColour();
    ASSERT_GT (main.getSaturation(), 0.2f) << "a grey would show no hue at all";
    ASSERT_GT (modulation.getSaturation(), 0.2f);

    auto& keyboard = ui->bottomTabs.getKeysPage()->getKeyboard();
    auto& ring = ui->filter1Panel.cutoffKnob;
    auto keyDownColour = [&] { return keyboard.findColour (juce::MidiKeyboardComponent::keyDownOverlayColourId); };
    auto ringColour = [&] { return ring.findColour (calvet::CalvetDefaultLookAndFeel::modulationRingColourId); };
    auto hueShift = [] (juce::Colour shifted, juce::Colour base)
    {
        float d = shifted.getHue() - base.getHue();
        return d - std::floor (d);
    };

    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    auto render = [&] (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            processor.processBlock (buffer, midi);
            midi.clear();
        }
    };
    // One tick as in the window: the meter hands over its newest block, then the screen ticks.
    auto tick = [&]
    {
        meter->timerCallback();
        render (1);
        ui->timerCallback();
        return meter->getDisplayRms();
    };

    for (int note : { 60, 64, 67 })
        state.keyboardState.noteOn (1, note, 0.9f);
    render (20);

    // Switched off, nothing is touched.
    tick();
    EXPECT_EQ (keyDownColour(), main);
    EXPECT_EQ (ringColour(), modulation);

    settings.getGeneralTab().rainbowButton.setToggleState (true, juce::sendNotificationSync);
    const float loud = tick();
    ASSERT_GT (loud, 0.01f) << "the chord sounds";
    const auto loudKeyDown = keyDownColour(), loudRing = ringColour();
    EXPECT_NE (loudKeyDown, main);
    EXPECT_NE (loudRing, modulation);
    EXPECT_NEAR (hueShift (loudKeyDown, main), loud - std::floor (loud), 0.01f);
    EXPECT_NEAR (hueShift (loudRing, modulation), loud - std::floor (loud), 0.01f);
    EXPECT_NEAR (loudKeyDown.getSaturation(), main.getSaturation(), 0.01f);
    EXPECT_NEAR (loudKeyDown.getBrightness(), main.getBrightness(), 0.01f);

    // Quieter output, smaller shift: the colours move with the level every tick.
    state.getParameter (ParameterIDs::vol)->setValueNotifyingHost (0.3f);
    render (20);
    const float quiet = tick();
    ASSERT_LT (quiet, loud - 0.005f);
    EXPECT_NE (keyDownColour(), loudKeyDown);
    EXPECT_NE (ringColour(), loudRing);
    EXPECT_NEAR (hueShift (keyDownColour(), main), quiet - std::floor (quiet), 0.01f);
    EXPECT_NEAR (hueShift (ringColour(), modulation), quiet - std::floor (quiet), 0.01f);

    // Switched off: the page's own colours within one tick.
    settings.getGeneralTab().rainbowButton.setToggleState (false, juce::sendNotificationSync);
    tick();
    EXPECT_EQ (keyDownColour(), main);
    EXPECT_EQ (ringColour(), modulation);
    EXPECT_FALSE (settings.rainbowActive);

    for (int note : { 60, 64, 67 })
        state.keyboardState.noteOff (1, note, 0.0f);
    processor.releaseResources();
    editor.reset();
}

TEST (MainUIRainbow, HueShiftWrapsAndIgnoresALevelThatIsNoNumber)
{
    const auto base = juce::Colour::fromHSV (0.8f, 0.7f, 0.6f, 0.5f);
    struct Case { float level; float hue; };
    for (const auto& c : { Case { 0.0f, 0.8f }, Case { 0.1f, 0.9f }, Case { 0.3f, 0.1f }, Case { 1.25f, 0.05f },
                           Case { std::numeric_limits<float>::quiet_NaN(), 0.8f },
                           Case { std::numeric_limits<float>::infinity(), 0.8f } })
    {
        const auto shifted = MainUI::rainbowColour (base, c.level);
        EXPECT_NEAR (shifted.getHue(), c.hue, 0.01f) << c.level;
        EXPECT_NEAR (shifted.getSaturation(), 0.7f, 0.01f) << c.level;
        EXPECT_NEAR (shifted.getBrightness(), 0.6f, 0.01f) << c.level;
        EXPECT_EQ (shifted.getAlpha(), base.getAlpha()) << c.level;
    }
}

// Every knob of the main screen turns with a vertical drag (up raises it) and ignores a
// sideways one, like the knobs of every other panel.
TEST (MainUIKnobs, TurnWithVerticalDragsOnly)
{
    ScreenWithSettings screen ("<Settings/>");
    auto& ui = *screen.ui;

    juce::Array<calvet::Knob*> knobs;
    for (const auto& child : MainUILayout::children())
        if (child.isKnob() && child.filmStripMargin > 0)
            knobs.add (dynamic_cast<calvet::Knob*> (ui.findChild (child.name)));
    for (auto* panel : { &ui.filter1Panel, &ui.filter2Panel })
        knobs.addArray (panel->knobs());
    ASSERT_EQ (knobs.size(), 36 + 20);

    for (auto* knob : knobs)
    {
        ASSERT_NE (knob, nullptr);
        EXPECT_EQ (knob->getSliderStyle(), juce::Slider::RotaryVerticalDrag) << knob->getName();

        const auto centre = knob->getLocalBounds().getCentre().toFloat();
        // How far a drag from the middle of the travel moves the knob (as a proportion).
        auto drag = [&] (juce::Point<float> by)
        {
            knob->setValue (knob->proportionOfLengthToValue (0.5), juce::dontSendNotification);
            const double before = knob->valueToProportionOfLength (knob->getValue());
            knob->mouseDown (vardextest::mouseAt (*knob, centre.x, centre.y));
            const auto to = centre + by;
            knob->mouseDrag (vardextest::mouseAt (*knob, to.x, to.y, juce::ModifierKeys::leftButtonModifier, true,
                                                  nullptr, centre));
            knob->mouseUp (vardextest::mouseAt (*knob, to.x, to.y, {}, true, nullptr, centre));
            return knob->valueToProportionOfLength (knob->getValue()) - before;
        };

        EXPECT_NEAR (drag ({ 60.0f, 0.0f }), 0.0, 1.0e-6) << knob->getName() << ": a sideways drag leaves it";
        EXPECT_GT (drag ({ 0.0f, -60.0f }), 0.1) << knob->getName() << ": dragging up raises it";
        EXPECT_LT (drag ({ 0.0f, 60.0f }), -0.1) << knob->getName() << ": dragging down lowers it";
    }
}
