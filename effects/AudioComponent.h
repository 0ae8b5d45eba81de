#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>

namespace calvet
{

/** Base of every DSP block: a small life cycle of prepare (sample rate, block size,
    channels), then processing of a buffer, a stereo pair, a mono run or single samples.
    Every block runs at 44100 Hz with 2 channels until it is prepared.
    Nothing here allocates; subclasses size their buffers in prepare(). */
class AudioComponent
{
public:
    AudioComponent() = default;
    explicit AudioComponent (const juce::String& componentName) : name (componentName) {}
    virtual ~AudioComponent() = default;

    virtual void process (juce::AudioBuffer<float>& buffer);
    virtual void processStereo (float* left, float* right, int numSamples);
    virtual void processMono (float* samples, int numSamples);
    virtual float getNextSample() { return 0.0f; }
    virtual float processSample (float) { return 0.0f; }
    virtual void prepare (double newSampleRate, int newBlockSize, int newNumChannels);
    virtual void setSampleRate (double newSampleRate) { sampleRate = newSampleRate; }
    virtual void reset() {}

    const juce::String& getName() const noexcept { return name; }
    void setName (const juce::String& newName) { name = newName; }

    bool isEnabled() const noexcept { return enabled.load (std::memory_order_relaxed); }
    void setEnabled (bool shouldBeEnabled) noexcept { enabled.store (shouldBeEnabled, std::memory_order_relaxed); }

    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }
    int getNumChannels() const noexcept { return numChannels; }

protected:
    juce::String name;
    std::atomic<bool> enabled { false };
    int numChannels = 2;
    int blockSize = 512;
    double sampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE (AudioComponent)
};

} // namespace calvet
