#pragma once

// An audio thread that plays a prepared processor block after block while a test edits on its
// own thread, as a host's audio callback does: the callback lock is held around each block.
#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

namespace vardextest
{
class RenderingThread
{
public:
    /** events fills each block's MIDI from the block's number (its buffer comes cleared). */
    using Events = std::function<void (int block, juce::MidiBuffer&)>;

    RenderingThread (juce::AudioProcessor& processorToPlay, int blockSize, Events blockEvents)
        : processor (processorToPlay), samplesPerBlock (blockSize), events (std::move (blockEvents)),
          thread ([this] { run(); })
    {
    }

    ~RenderingThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    int blocks() const noexcept { return blockCount.load(); }
    bool allFinite() const noexcept { return finite.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, samplesPerBlock);
        juce::MidiBuffer midi;
        while (running.load())
        {
            midi.clear();
            events (blockCount.load(), midi);
            buffer.clear();
            {
                const juce::ScopedLock lock (processor.getCallbackLock());
                processor.processBlock (buffer, midi);
            }
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        finite = false;
            blockCount.fetch_add (1);
        }
    }

    juce::AudioProcessor& processor;
    const int samplesPerBlock;
    const Events events;
    std::atomic<bool> running { true }, finite { true };
    std::atomic<int> blockCount { 0 };
    std::thread thread; // last, so it starts once everything it reads exists
};
} // namespace vardextest
