/*
 * Splits a one- or two-channel buffer into raw channel pointers and filters it in place through
 * virtual calls, so a subclass can override whole blocks or single samples.
 */
#include "effects/AudioComponent.h"

namespace calvet
{

void AudioComponent::process (juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() == 2)
        processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), buffer.getNumSamples());
    else if (buffer.getNumChannels() == 1)
        processMono (buffer.getWritePointer (0), buffer.getNumSamples());
}

void AudioComponent::processStereo (float* left, float* right, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        // Left runs before right at each index, so a processSample that keeps state sees the
        // channels interleaved.
        left[i] = processSample (left[i]);
        right[i] = processSample (right[i]);
    }
}

void AudioComponent::processMono (float* samples, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = processSample (samples[i]);
}

void AudioComponent::prepare (double newSampleRate, int newBlockSize, int newNumChannels)
{
    // An override reached here still sees the previous numChannels and blockSize.
    setSampleRate (newSampleRate);
    numChannels = newNumChannels;
    blockSize = newBlockSize;
}

} // namespace calvet
