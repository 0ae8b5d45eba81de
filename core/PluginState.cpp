#include "core/PluginState.h"
#include "core/QuixAudioProcessor.h"

namespace calvet
{

PluginState::PluginState (QuixAudioProcessor* ownerProcessor) : owner (ownerProcessor)
{
    properties.set ("uiRatio", 1.0);
}

PluginState::~PluginState() = default;

void PluginState::addListener (Listener* l)
{
    if (l != nullptr)
        listeners.addIfNotAlreadyThere (l);
}

void PluginState::removeListener (Listener* l)
{
    listeners.removeFirstMatchingValue (l);
}

void PluginState::addStringParameter (const juce::String& id, const juce::String& defaultValue)
{
    auto record = std::make_unique<StringParameter>();
    record->id = id;
    record->value = defaultValue;
    record->defaultValue = defaultValue;
    stringParameters.push_back (std::move (record));
}

juce::String PluginState::getStringParameter (const juce::String& id) const
{
    for (auto& record : stringParameters)
        if (record->id == id)
            return record->value;
    return {};
}

void PluginState::setStringParameter (const juce::String& id, const juce::String& value)
{
    for (auto& record : stringParameters)
    {
        if (record->id != id)
            continue;

        record->value = value;
        for (int i = record->listeners.size(); --i >= 0;)
            record->listeners.getUnchecked (i)->stringParameterChanged (id, value);
    }
}

void PluginState::addStringParameterListener (const juce::String& id, StringParameter::Listener* l)
{
    if (l == nullptr)
        return;
    for (auto& record : stringParameters)
        if (record->id == id)
            record->listeners.addIfNotAlreadyThere (l);
}

void PluginState::setProperty (const juce::String& name, const juce::var& value)
{
    properties.set (name, value);
}

juce::var PluginState::getProperty (const juce::String& name) const
{
    if (auto* v = properties.getVarPointer (name))
        return *v;
    return {};
}

std::unique_ptr<juce::XmlElement> PluginState::createXml() const
{
    auto xml = std::make_unique<juce::XmlElement> ("PluginState");
    if (presetName.isNotEmpty())
        xml->setAttribute ("preset", presetName);
    if (bankName.isNotEmpty())
        xml->setAttribute ("bank", bankName);
    xml->setAttribute ("PresetVersion", presetVersionToWrite);
    writeParameterValues (*xml);

    for (auto& record : stringParameters)
        xml->setAttribute (record->id, record->value);

    return xml;
}

void PluginState::loadFromXml (const juce::XmlElement& xml)
{
    if (! xml.getTagName().equalsIgnoreCase ("PluginState"))
        return;

    owner->suspendProcessing (true);

    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->stateAboutToLoad();

    presetName = xml.getStringAttribute ("preset");
    bankName = xml.getStringAttribute ("bank");
    presetVersionRead = xml.getIntAttribute ("PresetVersion", 0);

    for (auto& record : stringParameters)
    {
        record->value = xml.hasAttribute (record->id) ? xml.getStringAttribute (record->id) : record->defaultValue;
        for (int i = record->listeners.size(); --i >= 0;)
            record->listeners.getUnchecked (i)->stringParameterChanged (record->id, record->value);
    }

    loadParameterValues (xml);

    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->stateLoaded();

    owner->updateHostDisplay();
    owner->suspendProcessing (false);
}

void PluginState::loadFromBinary (const void* data, int sizeInBytes)
{
    const juce::ScopedLock sl (owner->getCallbackLock());

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes))
        loadFromXml (*xml);

    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->hostStateRestored();
}

} // namespace calvet
