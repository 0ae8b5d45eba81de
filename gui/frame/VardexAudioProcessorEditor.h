#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VardexAudioProcessor;

/** The plug-in editor: a fixed 2000x1200 design space scaled to the window. */
class VardexAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int designWidth = 2000;
    static constexpr int designHeight = 1200;

    explicit VardexAudioProcessorEditor (VardexAudioProcessor&);
    ~VardexAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    VardexAudioProcessor& processor;
    juce::ComponentBoundsConstrainer constrainer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VardexAudioProcessorEditor)
};
