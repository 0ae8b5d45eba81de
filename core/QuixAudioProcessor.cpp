/*
 * Answers the host's questions about names, channels and bus layout, and saves and restores the
 * instance through pluginState. While the plug-in runs, the editor size lives in two plain ints;
 * in the saved state it travels as the string parameters UIWidth and UIHeight, which the
 * constructor registers, getStateInformation fills and setStateInformation reads back.
 */
#include "core/QuixAudioProcessor.h"

namespace calvet
{

QuixAudioProcessor::QuixAudioProcessor()
    : HoldableAudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    pluginState.addListener (this);
    pluginState.addStringParameter ("UIWidth", {});
    pluginState.addStringParameter ("UIHeight", {});
}

QuixAudioProcessor::~QuixAudioProcessor()
{
    // Members are destroyed after this body, so pluginState is still alive here.
    pluginState.removeListener (this);
}

const juce::String QuixAudioProcessor::getName() const
{
    return "Vardex Synth";
}

const juce::String QuixAudioProcessor::getProgramName (int)
{
    return pluginState.getPresetName();
}

const juce::String QuixAudioProcessor::getInputChannelName (int channelIndex) const
{
    return juce::String (channelIndex + 1);
}

const juce::String QuixAudioProcessor::getOutputChannelName (int channelIndex) const
{
    return juce::String (channelIndex + 1);
}

bool QuixAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // The input may be stereo or disabled, so the plug-in also runs as an instrument without an
    // input; a mono output is refused.
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
        && (layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
            || layouts.getMainInputChannelSet().isDisabled());
}

void QuixAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A width of 0 means that no size is known, so the stored strings keep what they held. The
    // width alone decides for both values.
    if (editorWidth >= 1)
    {
        pluginState.setStringParameter ("UIWidth", juce::String (editorWidth));
        pluginState.setStringParameter ("UIHeight", juce::String (editorHeight));
    }

    if (auto xml = pluginState.createXml())
        copyXmlToBinary (*xml, destData);
}

void QuixAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    pluginState.loadFromBinary (data, sizeInBytes);
    // Text without a leading number reads as 0, which the next save treats as no size.
    editorWidth = pluginState.getStringParameter ("UIWidth").getIntValue();
    editorHeight = pluginState.getStringParameter ("UIHeight").getIntValue();
}

} // namespace calvet
