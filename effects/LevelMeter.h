#pragma once

#include <juce_events/juce_events.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>

/** Output level meter: the audio thread copies 128-sample blocks into a capture
    buffer and hands each full block over; a 40 ms timer on the message thread
    measures the handed-over block and tells its listeners. */
class LevelMeter : private juce::Timer
{
public:
    static constexpr int captureBlockSize = 128;

    explicit LevelMeter (const juce::String& meterName);
    ~LevelMeter() override;

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void levelsChanged (LevelMeter&, float left, float right) = 0;
    };

    void addListener (Listener*);
    void removeListener (Listener*);

    /** Audio thread: appends samples to the capture buffer. */
    void pushSamples (const float* left, const float* right, int numSamples) noexcept;

    const juce::String& getName() const noexcept { return name; }

private:
    void timerCallback() override;

    juce::String name;
    juce::AudioBuffer<float> captureBuffer { 2, captureBlockSize }, readBuffer { 2, captureBlockSize };
    int writePosition = 0;
    std::atomic<bool> blockReady { false };
    juce::Array<Listener*> listeners;
};
