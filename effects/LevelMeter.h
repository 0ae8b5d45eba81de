#pragma once

#include <juce_events/juce_events.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>

/** Output level meter: the audio thread copies the magnitudes of the output into
    128-sample capture blocks and hands each completed block over (when the previous one
    has been read); a 40 ms timer on the message thread reduces it to one linear peak
    per channel and tells its listeners, last registered first. */
class LevelMeter : private juce::Timer
{
public:
    static constexpr int blockLength = 128;

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void levelsChanged (float leftLevel, float rightLevel) = 0;
    };

    explicit LevelMeter (const juce::String& meterName);
    ~LevelMeter() override;

    void addListener (Listener*);
    void removeListener (Listener*);

    /** Audio thread: appends |samples| to the capture block; never allocates or locks. */
    void pushSamples (const float* left, const float* right, int numSamples) noexcept;

    const juce::String& getName() const noexcept { return name; }

    /** The timer's step, callable directly (tests, or an owner without a timer). */
    void timerCallback() override;

    /** Message thread: the mean of the two channels' RMS over the newest handed-over
        block, taken without waiting for the next one (while no new block is there, the
        last reading). The display block is read only while the hand-over flag says the
        audio thread has left it, so the read never races the copy. */
    float getDisplayRms() noexcept;

private:
    juce::String name;
    juce::Array<Listener*> listeners;
    juce::AudioBuffer<float> displayBuffer { 2, blockLength }, captureBuffer { 2, blockLength };
    int writePosition = 0;
    std::atomic<bool> blockReady { false };
    float displayRms = 0.0f;

    void takeDisplayRms() noexcept;
};

