#pragma once

#include <juce_core/juce_core.h>

class VardexAudioProcessor;

/** The sample or multi-sample instrument that the voices' sample oscillator plays. */
class SampleSource
{
public:
    SampleSource();
    ~SampleSource();

    void setProcessor (VardexAudioProcessor* owner) noexcept { processor = owner; }
    void clear();

private:
    VardexAudioProcessor* processor = nullptr;

    JUCE_DECLARE_NON_COPYABLE (SampleSource)
};
