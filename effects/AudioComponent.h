#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>

namespace calvet
{

/** Base of every DSP block: a small life cycle of prepare (sample rate, block size,
    channels), then processing of a buffer, a stereo pair, a mono run, single samples
    or generated samples. Every block runs at 44100 Hz with 2 channels until it is
    prepared. The enabled flag is for the owner: the base's processing ignores it.
    Nothing here allocates; subclasses size their buffers in prepare() or setSampleRate(). */
class AudioComponent
{
public:
    AudioComponent() = default;
    explicit AudioComponent (const juce::String& componentName) : name (componentName) {}
    virtual ~AudioComponent() = default;

    /** Exactly 2 channels: processStereo; exactly 1: processMono; otherwise nothing. */
    virtual void process (juce::AudioBuffer<float>& buffer);

    /** Default: processSample on left then right, sample by sample. */
    virtual void processStereo (float* left, float* right, int numSamples);
    virtual void processMono (float* samples, int numSamples);
    virtual float getNextSample() { return 0.0f; }

    /** Default: silence. */
    virtual float processSample (float) { return 0.0f; }

    /** setSampleRate first (so overrides recompute), then stores block size and channels. */
    virtual void prepare (double newSampleRate, int newBlockSize, int newNumChannels);
    virtual void setSampleRate (double newSampleRate) { sampleRate = newSampleRate; }
    virtual void reset() {}

    const juce::String& getName() const noexcept { return name; }
    void setName (const juce::String& newName) { name = newName; }

    bool isEnabled() const noexcept { return enabled.load (std::memory_order_relaxed); }
    void setEnabled (bool shouldBeEnabled) noexcept { enabled.exchange (shouldBeEnabled); }

    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }
    int getNumChannels() const noexcept { return numChannels; }

protected:
    juce::String name;
    std::atomic<bool> enabled { false };
    int numChannels = 2;
    int blockSize = 0;
    double sampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE (AudioComponent)
};

} // namespace calvet
