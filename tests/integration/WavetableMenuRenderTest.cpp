// The wavetable chosen in the oscillator's menu is the one heard: the main screen's menu
// answer loads the table, the state is saved, and the built VST3 renders it like a state
// that loaded the same table directly, and unlike the default table.
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include "core/VardexAudioProcessor.h"
#include "engine/wavetable/Wavetable.h"
#include "gui/frame/MainUI.h"
#include "support/FakeMenuRunner.h"
#include "support/TestEnvironment.h"

#include <cmath>

namespace
{
juce::File saveState (VardexAudioProcessor& processor, const juce::File& folder, const juce::String& name)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    auto file = folder.getChildFile (name + ".state");
    file.replaceWithData (blob.getData(), blob.getSize());
    return file;
}

/** Brightness of the held note rendered from a state: the RMS of the sample-to-sample
    difference over the RMS of the signal (about 2 sin (pi f / rate) for a sine, several
    times more for a wave rich in harmonics). */
double renderedBrightness (const juce::File& state)
{
    const auto out = state.withFileExtension (".wav");
    juce::String output;
    EXPECT_EQ (vardextest::runProcess ({ VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH, "--state-in",
                                         state.getFullPathName(), "--notes", "60", "--seconds", "2",
                                         "--sample-rate", "48000", "--out", out.getFullPathName() }, output),
               0) << output;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (out.createInputStream().release(), true));
    if (reader == nullptr)
        return -1.0;
    const auto from = (juce::int64) (0.5 * reader->sampleRate);
    const int count = (int) (0.8 * reader->sampleRate);
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, count);
    reader->read (&buffer, 0, count, from, true, true);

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
    const double before = renderedBrightness (saveState (plain, folder, "plain"));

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
    const double afterMenu = renderedBrightness (saveState (chosen, folder, "menu"));

    VardexAudioProcessor direct;
    direct.getPluginState().getWavetable ("o1Tab")->loadFromFile (table, false);
    const double loadedDirectly = renderedBrightness (saveState (direct, folder, "direct"));

    ASSERT_GT (before, 0.0);
    EXPECT_GT (afterMenu, 3.0 * before);                           // a square's first frame, not the sine
    EXPECT_NEAR (afterMenu, loadedDirectly, 0.05 * loadedDirectly); // the very table the menu named
}
