#include "core/VardexAudioProcessor.h"

float VardexAudioProcessor::updateLegacyParameterValue (const juce::String&, float value)
{
    return value;
}

void VardexAudioProcessor::stateAboutToLoad()
{
}

void VardexAudioProcessor::stateLoaded()
{
}

void VardexAudioProcessor::stringParameterChanged (const juce::String&, const juce::String&)
{
}

void VardexAudioProcessor::restoreEditedWaves()
{
}

void VardexAudioProcessor::loadImpulseResponse (const juce::String&, const juce::File&, bool)
{
}

void VardexAudioProcessor::loadSample (const juce::String&, bool)
{
}

void VardexAudioProcessor::loadInstrumentPreset (const juce::File&, bool)
{
}

void VardexAudioProcessor::restoreSample()
{
}
