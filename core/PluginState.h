#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "core/BPMAndTimeSignature.h"
#include "core/QuixAudioParameter.h"
#include "core/FloatArrayParameter.h"
#include "core/MultiFloatArrayParameter.h"
#include "engine/modulation/EnvelopeStages.h"
#include "engine/modulation/ModulationMatrixState.h"
#include "engine/wavetable/Wavetable.h"
#include "engine/sequencer/SequencerSteps.h"
#include <memory>
#include <vector>

class LevelMeter;

namespace calvet
{

class QuixAudioProcessor;
class CalvetDefaultLookAndFeel;
class EffectRackOrder;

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

/** The one state object of a plug-in instance.

    Everything that belongs to the instance's state is registered here once, while
    the processor is constructed, and found later by its short string ID (exact,
    case-sensitive, first registered wins). The state owns what it registers except
    the parameters, which the processor owns. It also knows where the content lives
    (data folder, preset folder, wave folders) and reads and writes the settings
    file and the state XML.

    Lookups never lock; they are linear and meant for set-up and the editor, never
    for the audio thread. */
class PluginState : public QuixAudioParameter::Listener
{
public:
    explicit PluginState (QuixAudioProcessor* owner);
    ~PluginState() override;

    /** Told around every state load (host restore or preset), last registered first. */
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void stateAboutToLoad() {}
        virtual void stateLoaded() = 0;
        virtual void hostStateRestored() {}
    };

    void addListener (Listener*);
    void removeListener (Listener*);

    /** True while a state load runs on any thread: from before its stateAboutToLoad until
        after its stateLoaded, and until the last of overlapping loads has ended, whichever
        way each leaves. */
    bool isLoading() const noexcept { return loadsRunning.load() > 0; }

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
    /** A saved effect order as read from a state or preset: the text when it is a
        permutation of all nine effects, else the empty text (the default order). */
    static juce::String validEffectOrderText (const juce::String& text);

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

    // Envelope shapes and waves (owned). A shape gets the tempo record; a wave gets its
    // folder and names (multi-frame: the wavetable folder, else the wave folder) and the
    // owner processor.
    EnvelopeStages* addEnvelopeStages (std::unique_ptr<EnvelopeStages>);
    EnvelopeStages* getEnvelopeStages (const juce::String& id) const;
    const std::vector<std::unique_ptr<EnvelopeStages>>& getAllEnvelopeStages() const noexcept { return envelopeStages; }
    Wavetable* addWavetable (std::unique_ptr<Wavetable>);
    Wavetable* getWavetable (const juce::String& id) const;
    const std::vector<std::unique_ptr<Wavetable>>& getWavetables() const noexcept { return wavetables; }

    /** The modulation-matrix state, handed over (and then owned) by the processor. */
    void setModulationMatrixState (std::unique_ptr<ModulationMatrixState>);
    ModulationMatrixState* getModulationMatrixState() const noexcept { return modulationMatrixState.get(); }

    // String values
    void addStringParameter (const juce::String& id, const juce::String& defaultValue);
    juce::String getStringParameter (const juce::String& id) const;
    void setStringParameter (const juce::String& id, const juce::String& value);
    void addStringParameterListener (const juce::String& id, StringParameter::Listener*);
    void removeStringParameterListener (const juce::String& id, StringParameter::Listener*);

    //==============================================================================
    // Editor properties (never saved)
    void setProperty (const juce::String& name, const juce::var& value);
    juce::var getProperty (const juce::String& name) const;

    //==============================================================================
    // Effect orders (owned): the state creates each order itself, 0..8.
    EffectRackOrder* addEffectRackOrder (const juce::String& rackId);
    EffectRackOrder* getEffectRackOrder (const juce::String& rackId) const;

    //==============================================================================
    // Level meters (owned)
    LevelMeter* addLevelMeter (std::unique_ptr<LevelMeter> meter);
    LevelMeter* getLevelMeter (const juce::String& name) const;

    //==============================================================================
    // Look-and-feel (owned): replacing it deletes the previous one.
    void setLookAndFeel (std::unique_ptr<CalvetDefaultLookAndFeel> newLookAndFeel);
    CalvetDefaultLookAndFeel* getLookAndFeel() const noexcept { return lookAndFeel.get(); }

    //==============================================================================
    // State XML, host blob and preset files
    std::unique_ptr<juce::XmlElement> createXml() const;
    void loadFromXml (const juce::XmlElement&);
    void loadFromBinary (const void* data, int sizeInBytes);

    /** Saves the state as a preset file; the state's preset and bank then name it (see
        bankNameOf). The names stay as they were when the file cannot be written. */
    bool savePresetFile (const juce::File& file);
    juce::String savePresetAs (const juce::File& folder);
    bool loadPresetFile (const juce::File& file);
    bool loadInitPreset();

    /** Presets are not loaded while the processor is still being built: the load
        reactions would run on a half-built processor. The processor enables preset
        loading as the last step of its construction. */
    void enablePresetLoading() noexcept { presetLoadingEnabled = true; }
    bool isPresetLoadingEnabled() const noexcept { return presetLoadingEnabled; }

    //==============================================================================
    // Content folders and settings
    void setProductName (const juce::String& name);
    const juce::String& getProductName() const noexcept { return productName; }
    juce::File findDataFolderOf (const juce::String& name) const;
    /** Points the state at a content folder (one located on the finder page): it is no
        longer missing. */
    void setDataFolder (const juce::File& folder) { dataFolder = folder; dataFolderMissing = false; }
    const juce::File& getDataFolder() const noexcept { return dataFolder; }
    bool isDataFolderMissing() const noexcept { return dataFolderMissing; }
    const juce::File& getApplicationFolder() const noexcept { return applicationFolder; }

    void setPresetLocation (const juce::File& folder, const juce::String& extension);
    const juce::File& getPresetFolder() const noexcept { return presetFolder; }
    /** The sound-pack folder the state's "exp" names, checked as every pack name from a saved
        state is: "Factory" when it names no pack folder directly under the preset folder. */
    juce::File getCurrentPackFolder() const;
    const juce::String& getPresetExtension() const noexcept { return presetExtension; }

    void setBankName (const juce::String& name) { bankName = name; }
    const juce::String& getPresetName() const noexcept { return presetName; }
    const juce::String& getBankName() const noexcept { return bankName; }

    /** The base folder of the single-cycle waves (or of the wavetables); the names found in
        it are appended to the list. The waves already made take the new folder too. */
    void setWaveFolder (const juce::File& folder, const juce::String& pattern);
    void setWavetableFolder (const juce::File& folder, const juce::String& pattern);
    const juce::File& getWaveFolder() const noexcept { return waveFolder; }
    const juce::File& getWavetableFolder() const noexcept { return wavetableFolder; }
    const juce::StringArray& getWaveNames() const noexcept { return waveNames; }
    const juce::StringArray& getWavetableNames() const noexcept { return wavetableNames; }

    std::unique_ptr<juce::XmlElement> loadSettings();
    void saveSettings (const juce::XmlElement& settings);
    const juce::String& getSkinName() const noexcept { return skinName; }

    QuixAudioProcessor* getOwner() const noexcept { return owner; }

    //==============================================================================
    /** Host tempo and time signature: written by the audio callback. */
    BPMAndTimeSignature tempo;
    /** The on-screen keyboard's notes, merged into every block. */
    juce::MidiKeyboardState keyboardState;
    /** The step the step sequencer is on: written by the audio callback every block,
        polled by the sequencer editor. */
    std::atomic<int> sequencerStep { 0 };
    /** The step sequencer's note grid, saved as "SeqPreset". */
    SequencerSteps noteGrid;
    /** While set, a state load leaves the note grid unchanged. */
    bool noteGridLock = false;
    int presetVersionToWrite = 0;
    int presetVersionRead = 0;

private:
    void repointWaves (bool multiFrame);
    /** The bank a preset file names: its folder's name, or the empty name for a file lying in
        a sound pack's "Presets" folder itself. */
    juce::String bankNameOf (const juce::File& presetFile) const;
    static bool writeXmlFile (const juce::XmlElement& xml, const juce::File& file);
    static const juce::XmlElement* findChild (const juce::XmlElement& xml, const juce::String& tag);
    void notifyListeners (void (Listener::*callback)());

    std::unique_ptr<CalvetDefaultLookAndFeel> lookAndFeel;
    juce::String skinName;
    juce::File applicationFolder, dataFolder;
    bool dataFolderMissing = false;
    juce::String presetExtension { "calvet" };
    juce::String productName;
    std::vector<std::unique_ptr<LevelMeter>> levelMeters;
    juce::NamedValueSet properties;
    juce::File waveFolder, wavetableFolder;
    juce::StringArray waveNames, wavetableNames;
    juce::String presetName { "Init" }, bankName { "Arps" };
    juce::Array<Listener*> listeners;
    juce::File presetFolder;
    QuixAudioProcessor* owner;
    std::vector<std::unique_ptr<StringParameter>> stringParameters;
    std::vector<std::unique_ptr<EffectRackOrder>> effectRackOrders;
    bool presetLoadingEnabled = false;
    std::atomic<int> loadsRunning { 0 };

    juce::Array<QuixAudioParameter*> parameters;
    /** Held while a parameter is added and while the update timer walks the list (the timer
        only tries it): a plug-in's message thread may tick while another thread builds the
        instance. */
    juce::CriticalSection parameterListLock;
    /** Collects the parameter updates asked for off the message thread (30 times a second). */
    struct ParameterUpdateTimer : juce::Timer
    {
        explicit ParameterUpdateTimer (PluginState& s) : state (s) {}
        void timerCallback() override;
        PluginState& state;
    };
    ParameterUpdateTimer parameterUpdates { *this };
    std::vector<std::unique_ptr<FloatArrayParameter>> floatArrays;
    std::vector<std::unique_ptr<MultiFloatArrayParameter>> multiFloatArrays;
    std::vector<std::unique_ptr<EnvelopeStages>> envelopeStages;
    std::vector<std::unique_ptr<Wavetable>> wavetables;
    std::unique_ptr<ModulationMatrixState> modulationMatrixState;

    JUCE_DECLARE_NON_COPYABLE (PluginState)
};

} // namespace calvet
