// The wavetable chosen in the oscillator's menu is the one heard: the main screen's menu
// answer loads the table, the state is saved, and the built VST3 renders it like a state
// that loaded the same table directly, and unlike the default table.
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include "core/VardexAudioProcessor.h"
#include "engine/wavetable/Wavetable.h"
#include "gui/frame/MainUI.h"
#include "support/FakeMenuRunner.h"
#include "support/HeldNoteRender.h"
#include "support/TestEnvironment.h"

#include <cmath>

namespace
{
/** Brightness of the held note rendered from a state: the RMS of the sample-to-sample
    difference over the RMS of the signal (about 2 sin (pi f / rate) for a sine, several
    times more for a wave rich in harmonics). */
double renderedBrightness (const juce::File& state)
{
    const auto buffer = vardextest::renderHeldNote (state, 0.5, 1.3);
    const int count = buffer.getNumSamples();
    if (count == 0)
        return -1.0;
    const float* x = buffer.getReadPointer (0);
    double level = 0.0, change = 0.0;
    for (int i = 1; i < count; ++i)
    {
        level += (double) x[i] * x[i];
        change += (double) (x[i] - x[i - 1]) * (x[i] - x[i - 1]);
    }
    return level > 0.0 ? std::sqrt (change / level) : -1.0;
}
} // namespace

TEST (WavetableMenuRender, TheTableChosenInTheOscillatorMenuIsHeard)
{
    const auto content = vardextest::installFactoryContent();
    const auto table = content.getChildFile ("Expansions/Factory/Wavetables/Pulse Width Sweep.wt");
    ASSERT_TRUE (table.isDirectory());
    const auto folder = vardextest::makeTemporaryFolder ("wt-menu-render");

    // The default: "Basic Analog" at its first frame, a sine.
    VardexAudioProcessor plain;
    const double before = renderedBrightness (vardextest::saveStateFile (plain, folder, "plain"));

    VardexAudioProcessor chosen;
    auto& wave = *chosen.getPluginState().getWavetable ("o1Tab");
    {
        MainUI ui (&chosen.getPluginState());
        calvet::FakeMenuRunner menus;
        calvet::MenuRunner::ScopedOverride useFake (menus);
        menus.choose = [] (const juce::PopupMenu& m) { return calvet::MenuRunner::findItemId (m, "Pulse Width Sweep"); };
        ui.buttonClicked (&ui.oscAWavetableMenuButton);
        for (int i = 0; i < 300 && wave.getDisplayName() != "Pulse Width Sweep"; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        ASSERT_EQ (wave.getDisplayName(), "Pulse Width Sweep");
    }
    const double afterMenu = renderedBrightness (vardextest::saveStateFile (chosen, folder, "menu"));

    VardexAudioProcessor direct;
    direct.getPluginState().getWavetable ("o1Tab")->loadFromFile (table, false);
    const double loadedDirectly = renderedBrightness (vardextest::saveStateFile (direct, folder, "direct"));

    ASSERT_GT (before, 0.0);
    EXPECT_GT (afterMenu, 3.0 * before);                           // a square's first frame, not the sine
    EXPECT_NEAR (afterMenu, loadedDirectly, 0.05 * loadedDirectly); // the very table the menu named
}
