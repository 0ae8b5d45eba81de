// The "Keys" page opened and closed while the audio thread plays host notes through the
// keyboard state the page's keyboard listens to (host notes light its keys). Run under
// ThreadSanitizer by scripts/test-tsan.sh, which reports a listener call that reaches a
// keyboard while it is being destroyed.
#include <gtest/gtest.h>
#include "core/VardexAudioProcessor.h"
#include "gui/synth/CalvetKeyboard.h"

#include <atomic>
#include <thread>

TEST (KeyboardWhileRendering, PagesComeAndGoWhileHostNotesPlay)
{
    VardexAudioProcessor processor;
    auto& keyboardState = processor.getPluginState().keyboardState;
    processor.prepareToPlay (48000.0, 64);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        for (int n = 0; running.load(); ++n)
        {
            const int note = 36 + n % 48;
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
            midi.addEvent (juce::MidiMessage::noteOff (1, note), 32);
            processor.processBlock (buffer, midi);
            ++blocks;
        }
    });

    int opened = 0;
    const auto end = juce::Time::getMillisecondCounter() + 1500;
    while (juce::Time::getMillisecondCounter() < end || blocks.load() < 100)
    {
        Keys page (keyboardState);
        page.setSize (1456, 280);
        ++opened;
    }

    running = false;
    audio.join();
    EXPECT_GT (opened, 10);
    EXPECT_GE (blocks.load(), 100);
}
