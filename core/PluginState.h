#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "core/QuixAudioParameter.h"
#include "core/FloatArrayParameter.h"
#include "core/MultiFloatArrayParameter.h"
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
class PluginState : public QuixAudioParameter::Listener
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

    //==============================================================================
    // Host parameters, in registration order (= host index). The processor owns them.
    void addParameter (QuixAudioParameter*);
    QuixAudioParameter* getParameter (const juce::String& id) const;
    const juce::Array<QuixAudioParameter*>& getParameters() const noexcept { return parameters; }

    /** Appends a value callback to the parameter and returns its index in the
        parameter's list (-1 for an unknown ID); with callNow it is called at once with
        the current real value. */
    int addParameterCallback (const juce::String& id, QuixAudioParameter::ValueCallback callback, bool callNow);
    void clearParameterCallbacks (const juce::String& id);

    void attachSlider (const juce::String& id, juce::Slider*);
    void attachButton (const juce::String& id, juce::Button*);
    void attachComboBox (const juce::String& id, juce::ComboBox*);
    void addParameterListener (const juce::String& id, QuixAudioParameter::Listener*);
    void removeParameterListener (const juce::String& id, QuixAudioParameter::Listener*);
    void addListenerToAllParameters (QuixAudioParameter::Listener*);

    /** The parameters' attributes of the state XML: each normalised value under its ID,
        in registration order. */
    void writeParameterValues (juce::XmlElement&) const;
    /** Sets every parameter from its attribute (its default when missing); values of
        states older than version 1 pass through the owner's legacy conversion. */
    void loadParameterValues (const juce::XmlElement&);

    void parameterChanged (QuixAudioParameter*) override {}
    /** Menu items 1 and 2 become a MIDI learn or unlearn request for the parameter. */
    void parameterMenuItemSelected (QuixAudioParameter*, int item) override;

    /** Written on the message thread, read and cleared by the synthesiser's controller
        handler on the audio thread: the parameter is published last. */
    struct MidiLearnRequest
    {
        std::atomic<bool> learn { false }, unlearn { false };
        std::atomic<QuixAudioParameter*> parameter { nullptr };
    };
    MidiLearnRequest midiLearnRequest;

    // Float arrays and multi-frame arrays (owned)
    FloatArrayParameter* addFloatArrayParameter (std::unique_ptr<FloatArrayParameter>);
    FloatArrayParameter* getFloatArrayParameter (const juce::String& id) const;
    MultiFloatArrayParameter* addMultiFloatArrayParameter (std::unique_ptr<MultiFloatArrayParameter>);
    MultiFloatArrayParameter* getMultiFloatArrayParameter (const juce::String& id) const;
    const std::vector<std::unique_ptr<FloatArrayParameter>>& getFloatArrayParameters() const noexcept { return floatArrays; }
    const std::vector<std::unique_ptr<MultiFloatArrayParameter>>& getMultiFloatArrayParameters() const noexcept { return multiFloatArrays; }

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

    juce::Array<QuixAudioParameter*> parameters;
    std::vector<std::unique_ptr<FloatArrayParameter>> floatArrays;
    std::vector<std::unique_ptr<MultiFloatArrayParameter>> multiFloatArrays;

    JUCE_DECLARE_NON_COPYABLE (PluginState)
};

} // namespace calvet
