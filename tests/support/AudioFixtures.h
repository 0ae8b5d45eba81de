#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include "core/ProcessingHold.h"
#include <cmath>
#include <functional>
#include <memory>

namespace vardextest
{
/** Value of test audio at a channel and frame: distinct, exactly representable in 16 bits. */
inline float fixtureValue (int channel, int frame)
{
    return (float) (((frame % 200) - 100) * (channel == 0 ? 1 : -1)) / 256.0f;
}

/** Writes a sample file in the format its extension names (".wav"/".calvet" WAV,
    ".aiff" AIFF, ".calvetx" the compressed format), filled with fixtureValue. */
bool writeSampleFile (const juce::File& file, int channels, int frames, double rate,
                      const juce::StringPairArray& metadata = {});

/** A reader of file in format; null when the file is not of that format. No file there (a
    render that wrote nothing, say) is a test failure naming it: JUCE's readers would read
    the missing file's null stream and end the test program. */
std::unique_ptr<juce::AudioFormatReader> openAudio (juce::AudioFormat& format, const juce::File& file);

/** openAudio for a WAV file. */
std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file);

/** The audio of a WAV file (empty when it cannot be read, and a test failure when there is
    no file): what the render tool wrote. */
juce::AudioBuffer<float> readWav (const juce::File& file);

/** Writes one track as a type-1 MIDI file with the given resolution, replacing the file:
    true when it was written whole. */
bool writeMidiFile (const juce::File& file, const juce::MidiMessageSequence& track, int ticksPerQuarterNote);

/** True when every sample of audio is a finite number. */
inline bool allFinite (const juce::AudioBuffer<float>& audio)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (audio.getSample (ch, i)))
                return false;
    return true;
}

/** A minimal processor whose suspension the sample source can switch. */
class StubProcessor : public calvet::HoldableAudioProcessor
{
public:
    const juce::String getName() const override { return "Stub"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace vardextest
