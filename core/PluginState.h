#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>
#include <vector>

namespace calvet
{

class QuixAudioProcessor;

/** A saved string value of the plug-in state, found by its ID. */
struct StringParameter
{
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void stringParameterChanged (const juce::String& id, const juce::String& value) = 0;
    };

    juce::String id, value, defaultValue;
    juce::Array<Listener*> listeners;
};

/** The one state object of a plug-in instance: everything that is saved or found by
    ID is registered here, and the state turns itself into XML and back. */
class PluginState
{
public:
    explicit PluginState (QuixAudioProcessor* owner);
    virtual ~PluginState();

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void stateAboutToLoad() {}
        virtual void stateLoaded() = 0;
        virtual void hostStateRestored() {}
    };

    void addListener (Listener*);
    void removeListener (Listener*);

    void addStringParameter (const juce::String& id, const juce::String& defaultValue);
    juce::String getStringParameter (const juce::String& id) const;
    void setStringParameter (const juce::String& id, const juce::String& value);
    void addStringParameterListener (const juce::String& id, StringParameter::Listener*);

    void setProperty (const juce::String& name, const juce::var& value);
    juce::var getProperty (const juce::String& name) const;

    std::unique_ptr<juce::XmlElement> createXml() const;
    void loadFromXml (const juce::XmlElement&);
    void loadFromBinary (const void* data, int sizeInBytes);

    const juce::String& getPresetName() const noexcept { return presetName; }
    const juce::String& getBankName() const noexcept { return bankName; }

    juce::MidiKeyboardState keyboardState;
    int presetVersionToWrite = 0;
    int presetVersionRead = 0;

private:
    QuixAudioProcessor* owner;
    juce::String presetName { "Init" }, bankName { "Arps" };
    juce::Array<Listener*> listeners;
    std::vector<std::unique_ptr<StringParameter>> stringParameters;
    juce::NamedValueSet properties;

    JUCE_DECLARE_NON_COPYABLE (PluginState)
};

} // namespace calvet
