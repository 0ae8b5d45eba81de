#include "tools/host/PluginHost.h"
#include "tools/host/AudioThreadMonitor.h"
#include <cstring>

namespace vardexhost
{

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (juce::AudioPluginFormatManager& formats, const juce::String& path,
                                                       double sampleRate, int blockSize, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> types;
    for (auto* format : formats.getFormats())
        if (format->fileMightContainThisPluginType (path))
            format->findAllTypesForFile (types, path);

    if (types.isEmpty())
    {
        error = "no plug-in could be loaded from " + path;
        return nullptr;
    }

    juce::String loadError;
    auto plugin = formats.createPluginInstance (*types[0], sampleRate, blockSize, loadError);
    if (plugin == nullptr)
    {
        error = "plug-in failed to load: " + (loadError.isNotEmpty() ? loadError : path);
        return nullptr;
    }

    // Allocations on the audio thread count when this plug-in's code makes them.
    audiothread::watchPlugin (path);
    plugin->enableAllBuses();
    plugin->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    return plugin;
}

/** The plug-in's own state blob, as the plug-in writes it. A VST3 host keeps it
    base64-encoded inside its own "VST3PluginState" element, with the wrapper's private
    data appended; the blob itself ends after its declared XML length. */
juce::MemoryBlock getPluginStateBlob (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
   #if JUCE_PLUGINHOST_VST
    // A VST2-format host saves the plug-in's chunk inside a bank file: take the chunk itself.
    if (plugin.getPluginDescription().pluginFormatName == "VST")
        juce::VSTPluginFormat::getChunkData (&plugin, hostState, false);
    else
   #endif
        plugin.getStateInformation (hostState);

    juce::MemoryBlock blob (hostState);
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
    {
        if (xml->hasTagName ("VST3PluginState"))
        {
            blob.reset();
            if (auto* component = xml->getChildByName ("IComponent"))
                blob.fromBase64Encoding (component->getAllSubText());
        }
    }

    if (blob.getSize() > 8 && std::memcmp (blob.getData(), "VC2!", 4) == 0)
    {
        const auto textBytes = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (blob.getData(), 4));
        const auto total = 8 + textBytes + 1;
        if (total < blob.getSize())
            blob.setSize (total);
    }
    return blob;
}

/** Restores a blob of the plug-in's own, wrapped as the plug-in's format expects. */
void setPluginStateBlob (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& blob)
{
    if (plugin.getPluginDescription().pluginFormatName == "VST3")
    {
        juce::XmlElement hostState ("VST3PluginState");
        hostState.createNewChildElement ("IComponent")->addTextElement (blob.toBase64Encoding());
        juce::MemoryBlock wrapped;
        juce::AudioProcessor::copyXmlToBinary (hostState, wrapped);
        plugin.setStateInformation (wrapped.getData(), (int) wrapped.getSize());
        return;
    }
   #if JUCE_PLUGINHOST_VST
    if (plugin.getPluginDescription().pluginFormatName == "VST")
    {
        juce::VSTPluginFormat::setChunkData (&plugin, blob.getData(), (int) blob.getSize(), false);
        return;
    }
   #endif
    plugin.setStateInformation (blob.getData(), (int) blob.getSize());
}

bool readParameterIds (juce::AudioPluginInstance& plugin, juce::StringArray& ids)
{
    ids.clear();
    const auto state = getPluginStateBlob (plugin);
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    if (xml == nullptr)
        return false;

    bool inParameters = false;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
    {
        const auto name = xml->getAttributeName (i);
        if (name == "PresetVersion") { inParameters = true; continue; }
        if (name == "UIWidth") break;
        if (inParameters)
            ids.add (name);
    }
    if (! inParameters)
        ids.clear();
    return inParameters;
}

} // namespace vardexhost
