// "Keys" pages opened and closed while the audio thread plays host notes through the
// keyboard state they show (host notes light the keys). Run under ThreadSanitizer by
// scripts/test-tsan.sh, which reports a listener call that reaches a keyboard while it is
// being built or destroyed.
#include <gtest/gtest.h>
#include "core/VardexAudioProcessor.h"
#include "gui/synth/CalvetKeyboard.h"

#include <atomic>
#include <thread>

TEST (KeyboardWhileRendering, PagesCloseWhileHostNotesPlay)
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

    for (int round = 0; round < 20; ++round)
    {
        std::vector<std::unique_ptr<Keys>> pages;
        for (int i = 0; i < 4; ++i)
        {
            const int before = blocks.load();
            pages.push_back (std::make_unique<Keys> (keyboardState)); // while notes reach the listeners
            pages.back()->setSize (1456, 280);
            while (blocks.load() < before + 2)
                std::this_thread::yield();
        }
        pages.clear(); // while notes go on reaching the listeners
    }

    running = false;
    audio.join();
    EXPECT_GE (blocks.load(), 20 * 4 * 2);
}
