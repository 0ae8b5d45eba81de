// "Rainbow Mode" as the window shows it: a real editor window on a virtual X server with the
// screen's own timers running and a chord rendered block after block, the mode switched by the
// pointer on the settings page, and the colours read from the pixels the server shows. JUCE's
// keyboard repaints only keys whose state changed, so a held key kept the colour it was first
// drawn with while the look-and-feel's colour moved on. The case runs this test program again
// under xvfb-run, so the rest of the suite needs no display.
#include <gtest/gtest.h>
#include "core/ParameterIDs.h"
#include "core/VardexAudioProcessor.h"
#include "gui/frame/CalvetDefaultLookAndFeel.h"
#include "gui/frame/MainUI.h"
#include "support/MainScreenWindow.h"
#include "support/RenderingThread.h"
#include "support/TestEnvironment.h"

namespace RainbowOnDisplayTests
{
namespace
{
/** A point of a modulated knob's ring as it was last drawn, in the knob's coordinates: the
    opaque ring pixel nearest the middle of the ring's drawn pixels; none while no ring shows. */
std::optional<juce::Point<float>> ringPoint (calvet::Knob& knob)
{
    const auto& ring = knob.getRingImage();
    if (! knob.isRingDrawn() || ! ring.isValid())
        return {};
    juce::Array<juce::Point<int>> opaque;
    for (int y = 0; y < ring.getHeight(); ++y)
        for (int x = 0; x < ring.getWidth(); ++x)
            if (ring.getPixelAt (x, y).getAlpha() == 255)
                opaque.add ({ x, y });
    if (opaque.isEmpty())
        return {};
    return opaque[opaque.size() / 2].toFloat() + juce::Point<float> (0.5f, 0.5f);
}
} // namespace

TEST (RainbowOnDisplay, HeldKeysAndModulationRingsShowTheShiftedColoursAsTheLevelMoves)
{
    if (! vardextest::isOnVirtualDisplay())
        return vardextest::runTestOnVirtualDisplay (
            "RainbowOnDisplay.HeldKeysAndModulationRingsShowTheShiftedColoursAsTheLevelMoves", false);

    // The factory content: its skin's colours, and a pad whose LFOs modulate two knobs.
    const auto content = vardextest::installFactoryContent();
    ASSERT_TRUE (content.getChildFile ("Settings.txt").existsAsFile());
    vardextest::MainScreenWindow window;
    auto* screen = window.screen;
    ASSERT_NE (screen, nullptr);
    ASSERT_TRUE (window.started);
    ASSERT_TRUE (screen->findLibraryPage == nullptr);

    auto& processor = window.processor;
    auto& state = processor.getPluginState();
    ASSERT_TRUE (state.loadPresetFile (content.getChildFile ("Expansions/Factory/Presets/PAD/Slow Drift Pad.vardexPreset")));
    processor.prepareToPlay (48000.0, 256);
    vardextest::RenderingThread audio (processor, 256, [] (int, juce::MidiBuffer&) {});

    auto& settings = screen->settingsPage;
    const auto main = settings.getMainColour(), modulation = settings.getModulationColour();
    ASSERT_GT (main.getSaturation(), 0.2f) << "a grey would show no hue at all";
    auto* lf = state.getLookAndFeel();
    ASSERT_NE (lf, nullptr);
    const auto keyDownNow = [lf] { return lf->findColour (juce::MidiKeyboardComponent::keyDownOverlayColourId); };
    const auto ringNow = [lf] { return lf->findColour (calvet::CalvetDefaultLookAndFeel::modulationRingColourId); };

    // The held key's pixel: a white key's lower half, clear of the black keys.
    auto& keyboard = screen->bottomTabs.getKeysPage()->getKeyboard();
    const auto key = keyboard.getRectangleForKey (60);
    const auto keyPoint = window.at (keyboard, { key.getCentreX(), key.getBottom() - key.getHeight() * 0.15f });
    const auto keyShown = [&] { return window.pointer->getScreenColour (keyPoint); };
    auto& knob = screen->oscAPositionKnob;
    const auto ringShown = [&]() -> std::optional<juce::Colour>
    {
        if (const auto p = ringPoint (knob))
            return window.pointer->getScreenColour (window.at (knob, *p));
        return {};
    };

    for (int note : { 60, 64, 67 })
        state.keyboardState.noteOn (1, note, 0.9f);
    ASSERT_TRUE (vardextest::dispatchUntil ([&] { return keyShown() == main; })) << "the held key is not drawn down";
    ASSERT_TRUE (vardextest::dispatchUntil ([&] { return ringShown() == modulation; })) << "no modulation ring shows";

    // Switched on by the pointer on the settings page.
    const auto clickRainbow = [&]
    {
        auto& button = settings.getGeneralTab().rainbowButton;
        window.send (window.centreOf (button), {});
        window.send (window.centreOf (button), juce::ModifierKeys::leftButtonModifier);
        window.send (window.centreOf (button), {});
    };
    for (int tab = 0; tab < screen->centreTabs.getNumTabs(); ++tab)
        if (screen->centreTabs.getTabContent (tab) == &settings)
            screen->centreTabs.setCurrentTab (tab);
    ASSERT_TRUE (settings.isShowing());
    clickRainbow();
    ASSERT_TRUE (settings.isRainbowModeOn());

    // The screen shows the shifted colours: the held key and the ring in what the look-and-feel
    // holds at that tick, away from the page's own colours.
    std::optional<juce::Colour> shiftedKey;
    EXPECT_TRUE (vardextest::dispatchUntil ([&]
    {
        const auto shown = keyShown();
        if (shown == keyDownNow() && shown != main)
            shiftedKey = shown;
        return shiftedKey.has_value();
    })) << "the held key kept its colour: " << keyShown().value_or (juce::Colour()).toString();
    EXPECT_TRUE (vardextest::dispatchUntil ([&]
    {
        const auto shown = ringShown();
        return shown.has_value() && shown != modulation && shown == ringNow();
    })) << "the ring kept its colour";

    // The level moves (the host turns the volume down): the held key follows.
    state.getParameter (ParameterIDs::vol)->setValueNotifyingHost (0.2f);
    EXPECT_TRUE (vardextest::dispatchUntil ([&]
    {
        const auto shown = keyShown();
        return shown == keyDownNow() && shown != main && shown != shiftedKey;
    })) << "the held key did not follow the level";

    // Switched off: the page's own colours again.
    clickRainbow();
    ASSERT_FALSE (settings.isRainbowModeOn());
    EXPECT_TRUE (vardextest::dispatchUntil ([&] { return keyShown() == main; })) << "the held key kept a shifted colour";
    EXPECT_TRUE (vardextest::dispatchUntil ([&] { return ringShown() == modulation; })) << "the ring kept a shifted colour";

    for (int note : { 60, 64, 67 })
        state.keyboardState.noteOff (1, note, 0.0f);
    audio.stop();
    processor.releaseResources();
}
} // namespace RainbowOnDisplayTests
