#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** What the project's host tools share: loading a built plug-in as a DAW does, and
    moving the plug-in's own state blob in and out of whichever format hosts it. */
namespace vardexhost
{
/** Loads the first plug-in found at path, stereo in and out; null with error set. */
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (juce::AudioPluginFormatManager& formats, const juce::String& path,
                                                       double sampleRate, int blockSize, juce::String& error);

/** The plug-in's own state blob, as the plug-in writes it. */
juce::MemoryBlock getPluginStateBlob (juce::AudioPluginInstance& plugin);

/** Restores a blob of the plug-in's own, wrapped as the plug-in's format expects. */
void setPluginStateBlob (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& blob);

/** The plug-in's own parameter IDs in host order, read from its saved state, which lists
    them as the attributes between "PresetVersion" and the first string value "UIWidth".
    False (ids empty) when the state lists none that way. */
bool readParameterIds (juce::AudioPluginInstance& plugin, juce::StringArray& ids);
}
