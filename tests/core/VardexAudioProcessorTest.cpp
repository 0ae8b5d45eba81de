#include <gtest/gtest.h>
#include "core/VardexAudioProcessor.h"

TEST (VardexAudioProcessor, AnswersTheHost)
{
    VardexAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Vardex Synth");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Init");
    EXPECT_EQ (processor.getInputChannelName (0), "1");
    EXPECT_EQ (processor.getOutputChannelName (1), "2");
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
}

TEST (VardexAudioProcessor, StateBlobCarriesTheEditorSizeAndIsStable)
{
    juce::MemoryBlock first, second, third;
    {
        VardexAudioProcessor processor;
        processor.editorWidth = 1200;
        processor.editorHeight = 720;
        processor.getStateInformation (first);
        processor.getStateInformation (second);
    }
    EXPECT_TRUE (first == second);

    VardexAudioProcessor restored;
    restored.setStateInformation (first.getData(), (int) first.getSize());
    EXPECT_EQ (restored.editorWidth, 1200);
    EXPECT_EQ (restored.editorHeight, 720);
    restored.getStateInformation (third);
    EXPECT_TRUE (first == third);
}

TEST (VardexAudioProcessor, AnyHostBlockSizeRendersFiniteSilence)
{
    VardexAudioProcessor processor;
    for (int blockSize : { 1, 7, 64, 4096, 4097, 8192, 16384 })
    {
        processor.prepareToPlay (48000.0, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        buffer.setSample (0, 0, 1.0f); // input audio is discarded
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), blockSize - 1);
        processor.processBlock (buffer, midi);
        EXPECT_EQ (buffer.getMagnitude (0, blockSize), 0.0f) << blockSize;
        EXPECT_TRUE (midi.isEmpty());
    }
}
