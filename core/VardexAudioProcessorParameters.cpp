#include "core/VardexAudioProcessor.h"

void VardexAudioProcessor::createItemLists()
{
    filterTypes = { "Off", "Lowpass", "Highpass", "Bandpass", "Notch", "Analog Lowpass", "Analog Highpass" };
    filterSlopes = { "12", "24" };
    arpeggiatorModes = { "Played", "Up", "Down", "Up - Down", "Down - Up" };
    reverbTypes = { "Plate", "Room", "Convolution" };
    compressorModes = { "Analog", "Digital" };
    compressorKnees = { "Soft", "Hard" };
    envelopeTriggers = { "First Note", "Every Note" };
    createModulationAmountIds();
    rack1Sources = { "Filter 1 + 2", "Filter 1", "Filter 2" };
    rack2Sources = { "None", "Filter 1 + 2", "Filter 1", "Filter 2", "Effect Rack 1" };
    oscillatorBModulations = { "---", "FM From A", "RM From A", "AM From A" };
    eqBandTypes = { "Lowpass", "Highpass", "Peak" };
    distortionTypes = { "Bit Crusher", "Hard Clip", "Overdrive" };
    subWaves.clear();
}

void VardexAudioProcessor::createModulationAmountIds()
{
    for (int row = 1; row <= 48; ++row)
        modulationAmountIds.add ("r" + juce::String (row) + "Am");
}

void VardexAudioProcessor::createParameters()
{
}

void VardexAudioProcessor::createEffectParameters (const juce::String&)
{
}

void VardexAudioProcessor::createGlobalParameters()
{
}
