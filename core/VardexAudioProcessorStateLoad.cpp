#include "core/VardexAudioProcessor.h"
#include "core/ParameterIDs.h"
#include "core/NumberText.h"
#include "core/ProcessingHold.h"
#include "core/InputLimits.h"
#include "core/XmlText.h"
#include "content/SampleLocation.h"
#include "effects/reverb/ReverbBase.h"
#include <cmath>
#include <utility>

namespace
{
// Stand-in until the user sets the key in "Settings.txt": the real key of the other
// product's files is not part of this program.
const char* const placeholderInstrumentKey = "QWZKXJ";

const char* const sequencerParameterIds[] = { "sqArp", "sqSt", "sqOn", "sqSp", "spa6" };
const char* const rackIds[] = { "efRa", "efRa2" };

bool isEditedText (const juce::String& value)
{
    return value.isNotEmpty() && value != "0";
}

struct EditedWave { const char* editString; const char* array; const char* wave; };
const EditedWave editedLfoWaves[] = {
    { "l1WEdit", "l1Edit", "l1Wa" }, { "l2WEdit", "l2Edit", "l2Wa" },
    { "l3WEdit", "l3Edit", "l3Wa" }, { "l4WEdit", "l4Edit", "l4Wa" },
};
const EditedWave editedOscillatorWaves[] = { { "o1Ed", "o1Ew", "o1Tab" }, { "o2Ed", "o2Ew", "o2Tab" } };

juce::File otherProductPresets (calvet::PluginState& state)
{
    const auto folder = state.findDataFolderOf ("Glowmere3");
    return folder == juce::File() ? juce::File() : folder.getChildFile ("Presets").getChildFile ("ALL");
}

void writeDebugText (const juce::File& contentFolder, const juce::String& name, const juce::String& text)
{
    if (contentFolder.isDirectory())
        SampleLocation::replaceFixedFile (contentFolder, name, text);
}

/** The response a stored location names: an existing ".wav" directly in some pack's
    "Impulse Responses" folder under the sound-pack root, with the name the panel shows.
    Anything else (a location from before it named the pack, a file that is gone, a path
    that leaves the root) gives no file. A location not of the one form a save writes,
    "<pack>\Impulse Responses\<name>.wav" (either separator), is refused from its text
    alone, before the disk is asked anything. */
juce::File storedImpulseResponse (const juce::File& packRoot, const juce::String& location, const juce::String& name)
{
    if (location.isEmpty() || name.isEmpty() || name.containsAnyOf ("/\\"))
        return {};

    // Exactly two separators (no empty component, none leading or trailing), counted before
    // anything is split, so a location of any depth costs one pass.
    int separators = 0;
    for (auto* p = location.toRawUTF8(); *p != 0 && separators <= 2; ++p)
        if (*p == '/' || *p == '\\')
            ++separators;
    if (separators != 2)
        return {};

    const auto parts = SampleLocation::splitStoredPath (location);
    if (parts.size() != 3 || parts[0] == "." || parts[0] == ".." || parts[1] != "Impulse Responses")
        return {};

    const auto& fileName = parts[2];
    const bool namesTheResponse = fileName.length() == name.length() + 4 && fileName.startsWith (name)
                                  && fileName.endsWithIgnoreCase (".wav");
    if (! namesTheResponse)
        return {};

    // The form above is "<pack>\Impulse Responses\<name>.wav" under the root; the resolver
    // still refuses a pack folder that is a link leading out of it.
    const auto file = SampleLocation::resolveInside (packRoot, location);
    return file.existsAsFile() ? file : juce::File();
}
} // namespace

//==============================================================================
float VardexAudioProcessor::updateLegacyParameterValue (const juce::String& id, float value)
{
    if (id == ParameterIDs::o1Vo || id == "o2Vo")
    {
        // Old presets stored 1..8 unison voices over the range; now it is 1..16.
        const float k = value * 7.0f - 0.499f;
        const int n = juce::roundToInt (k);
        return (float) (n * (1.0 / 15.0));
    }

    return value;
}

void VardexAudioProcessor::stateAboutToLoad()
{
    // The state being loaded names its own sample: a choice made before, whose store still
    // waits (its audio may be in already), no longer writes over it, neither on the message
    // thread afterwards nor first thing when the load's own request replaces it (the Factory
    // copy standing in for a sample that is gone, see startSampleLoad).
    {
        const juce::ScopedLock sl (pendingSampleLock);
        pendingSample = {};
    }

    // The load brings the amplitude shape and its four parameters apart: while it runs
    // (the state counts as loading), the parameters it sets do not move the shape's points.
    synthesiser.turnOffAllVoices (false);

    const juce::ScopedLock sl (getCallbackLock());
    effectRack1.reset();
    effectRack2.reset();
    for (auto& bus : buses)
        std::fill (bus, bus + busSize, 0.0f);

    for (auto* id : sequencerParameterIds)
        if (auto* parameter = pluginState.getParameter (id))
            parameter->setLocked (sequencerLock);

    // Whatever was edited before belongs to the patch being left: the state now loading
    // decides afresh, through its own edit strings, which waves keep out of its table loads.
    clearEditedFlags();
}

void VardexAudioProcessor::stateLoaded()
{
    // The shape wins over parameters that disagree with it, so a patch sounds as it was saved.
    setAmpEnvelopeParametersFromShape();
    setExpressionNamesFromCurves();

    restoreEditedWaves();

    auto* mono = pluginState.getParameter (ParameterIDs::moPo);
    auto* polyphony = pluginState.getParameter (ParameterIDs::nuVo);
    if (mono != nullptr && polyphony != nullptr)
        setNumVoices (mono->getValue() != 0.0f ? 1 : juce::roundToInt (polyphony->getRealValue()));

    if (auto* matrix = pluginState.getModulationMatrixState())
        for (int row = 0; row < 48; ++row)
            matrixRowChanged (matrix->getRow (row), false);

    stepSequencer.clearHeldNotes();
    restoreSample();

    for (auto* rack : rackIds)
        for (int band = 1; band <= 4; ++band)
            if (auto* width = pluginState.getParameter (juce::String (rack) + "eqB" + juce::String (band) + "BW"))
                width->sendValueToCallbacks();

    for (auto* rack : rackIds)
        for (int band = 1; band <= 4; ++band)
            if (auto* type = pluginState.getParameter (juce::String (rack) + "eqB" + juce::String (band) + "Ty"))
                type->updateAttachedControls();

    // What the waves hold now is what the load and the restore above put there.
    clearEditedFlags();

    const auto packRoot = pluginState.getPresetFolder();
    const auto impulseFolder = getImpulseResponseFolder();
    for (auto* rack : rackIds)
    {
        const auto name = pluginState.getStringParameter (juce::String (rack) + ParameterIDs::vIRNa);
        const auto location = pluginState.getStringParameter (juce::String (rack) + ParameterIDs::vIRLo);

        // Older states kept no usable location, and a stored file may be gone or may not
        // load: the name is then looked up in the current pack, and when that gives no
        // response either the built-in one plays, never the previous patch's.
        // The name's lookup is checked from the sound-pack root, as the stored location is: the
        // pack's "Impulse Responses" folder may itself be a link leading out of it.
        auto loadsFrom = [&] (const juce::File& file)
        {
            return file != juce::File() && file.existsAsFile() && SampleLocation::staysInside (packRoot, file)
                   && loadImpulseResponse (rack, file, false);
        };
        if (! loadsFrom (storedImpulseResponse (packRoot, location, name))
            && ! (name.isNotEmpty() && loadsFrom (SampleLocation::resolveInside (packRoot, impulseFolder, name + ".wav"))))
            loadImpulseResponse (rack, {}, false);
    }

    for (auto* id : sequencerParameterIds)
        if (auto* parameter = pluginState.getParameter (id))
            parameter->setLocked (false);

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr
        && juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        if (auto* editor = getActiveEditor())
            editor->repaint();
    }
    else
    {
        editorRepaint.triggerAsyncUpdate();
    }
}

void VardexAudioProcessor::stringParameterChanged (const juce::String& id, const juce::String& value)
{
    if (! isEditedText (value))
        return;

    auto mark = [&] (const EditedWave& entry)
    {
        if (id == entry.editString)
            if (auto* wave = pluginState.getWavetable (entry.wave))
                wave->setEdited (true);
    };

    for (const auto& entry : editedLfoWaves)
        mark (entry);
    for (const auto& entry : editedOscillatorWaves)
        mark (entry);
}

void VardexAudioProcessor::clearEditedFlags()
{
    for (const auto& entry : editedLfoWaves)
        if (auto* wave = pluginState.getWavetable (entry.wave))
            wave->setEdited (false);
    for (const auto& entry : editedOscillatorWaves)
        if (auto* wave = pluginState.getWavetable (entry.wave))
            wave->setEdited (false);
}

void VardexAudioProcessor::restoreEditedWaves()
{
    for (const auto& entry : editedLfoWaves)
        if (isEditedText (pluginState.getStringParameter (entry.editString)))
            if (auto* array = pluginState.getFloatArrayParameter (entry.array))
                if (auto* wave = pluginState.getWavetable (entry.wave))
                    wave->setData (array->values, array->length);

    for (const auto& entry : editedOscillatorWaves)
        if (isEditedText (pluginState.getStringParameter (entry.editString)))
            if (auto* frames = pluginState.getMultiFloatArrayParameter (entry.array))
                if (auto* wave = pluginState.getWavetable (entry.wave))
                    wave->setFromWaves (*frames, ! isNonRealtime());
}

void VardexAudioProcessor::matrixRowChanged (calvet::ModulationMatrixState::Row* row, bool)
{
    auto* matrix = pluginState.getModulationMatrixState();
    if (row == nullptr || matrix == nullptr || ! juce::isPositiveAndBelow (row->rowIndex, 48))
        return;

    auto* amount = pluginState.getParameter (modulationAmountIds[row->rowIndex]);
    if (amount == nullptr)
        return;

    const auto destination = matrix->getDestinationNames()[row->destinationIndex];

    auto lfoInOscillatorMode = [this] (int lfo)
    {
        auto* mode = pluginState.getParameter ("l" + juce::String (lfo) + "Os");
        return mode != nullptr && mode->getValue() == 1.0f;
    };

    if (destination == "Master Pitch" || destination == "Osc A Pitch" || destination == "Osc B Pitch" || destination == "Sub Pitch")
        amount->setRange (-48.0f, 48.0f, 1.0f, 1.0f);
    else if (destination.startsWith ("LFO ") && destination.endsWith (" Speed")
             && lfoInOscillatorMode (destination.substring (4, 5).getIntValue()))
        amount->setRange (-24.0f, 24.0f, 1.0f, 1.0f);
    else
        amount->setRange (-1.0f, 1.0f, 0.0f, 1.0f);

    row->setAmount (amount->getRealValue());
}

juce::File VardexAudioProcessor::getImpulseResponseFolder() const
{
    // The pack the window shows and saves go into: one not installed here is Factory.
    if (pluginState.getPresetFolder() == juce::File())
        return {};
    return pluginState.getCurrentPackFolder().getChildFile ("Impulse Responses");
}

bool VardexAudioProcessor::loadImpulseResponse (const juce::String& rackId, const juce::File& file, bool store)
{
    // A failed load keeps the response in use, so the choice is stored only on success.
    bool loaded = false;
    if (rackId == "efRa" || rackId == "efRa2")
    {
        // Counted: inside a state load this must not let the audio callback back in.
        const calvet::ScopedProcessingHold processingHeld (this);
        auto& rack = rackId == "efRa" ? effectRack1 : effectRack2;
        for (int i = 0; i < rack.getNumEffects(); ++i)
        {
            auto* effect = rack.getEffect (i);
            if (effect != nullptr && effect->getName() == "Reverb")
            {
                // A file that does not exist gives the built-in response.
                if (auto* reverb = dynamic_cast<calvet::ReverbBase*> (effect))
                    loaded = reverb->loadImpulseResponse (file.existsAsFile() ? file.getFullPathName() : juce::String());
                break;
            }
        }
    }

    if (! store || ! loaded)
        return loaded;

    // Relative to the sound-pack root rather than the current pack, so that a restore
    // finds a response chosen from any pack whichever pack is current then; a file
    // outside the root has no location and is looked up by name.
    pluginState.setStringParameter (rackId + ParameterIDs::vIRLo,
                                    SampleLocation::relativeLocation (pluginState.getPresetFolder(), file));
    pluginState.setStringParameter (rackId + ParameterIDs::vIRNa, file.getFileNameWithoutExtension());
    return true;
}

//==============================================================================
juce::String VardexAudioProcessor::getInstrumentScrambleKey()
{
    if (auto settings = pluginState.loadSettings())
    {
        const auto key = settings->getStringAttribute ("InstrumentKey");
        if (key.length() == 6 && key.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
            return key;
    }

    return placeholderInstrumentKey;
}

void VardexAudioProcessor::loadSample (const juce::String& path, bool store)
{
    startSampleLoad (path, store ? SampleKeeping::location : SampleKeeping::nothing);
}

void VardexAudioProcessor::chooseSample (const juce::String& path)
{
    startSampleLoad (path, SampleKeeping::locationAndSwitchOn);
}

void VardexAudioProcessor::startSampleLoad (const juce::String& path, SampleKeeping keeping,
                                            SampleSource::IfUnreadable ifUnreadable)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        return;

    // The state names a sample only once it plays: a file that cannot be read (cut short, a
    // failing disk, no audio at all) leaves the sample playing, and a saved project must
    // reopen with the sound that was heard. Offline renders take the sample before the next
    // block: loaded on this thread. Live playback loads it aside.
    const bool offline = isNonRealtime();
    const auto request = sampleSource.loadSample (path, ! offline, ifUnreadable);
    if (request == 0 || keeping == SampleKeeping::nothing)
        return;

    // The request waiting to be stored is replaced by this one. Its audio may be in already,
    // its store still on its way to the message thread (a drop copies its file there first):
    // it then plays until this one loads, and for good if this one cannot be read, so it is
    // named first. Not when anything else was asked of the source in between (a clear, an
    // instrument, a state's own sample), which decides the sample itself. Once this request
    // is made, whether the older one's audio is in is final (SampleSource::getLoadedRequest).
    PendingSample replaced;
    {
        const juce::ScopedLock sl (pendingSampleLock);
        replaced = std::exchange (pendingSample, offline ? PendingSample() : PendingSample { request, path, keeping });
    }
    if (replaced.request != 0 && replaced.request == request - 1 && sampleSource.getLoadedRequest() == replaced.request)
        keepLoadedSample (replaced.path, replaced.keeping);

    if (offline)
    {
        if (sampleSource.getLoadedRequest() == request)
            keepLoadedSample (path, keeping);
        return;
    }

    // The load may have ended before it was recorded here (its own message found nothing to
    // store): asked again, the message thread stores it whichever came first.
    sampleKeeper.triggerAsyncUpdate();
}

void VardexAudioProcessor::keepPendingSample()
{
    PendingSample pending;
    {
        const juce::ScopedLock sl (pendingSampleLock);
        pending = pendingSample;
    }

    // A state load running now (a host restoring on its own thread) decides the sample itself,
    // and one that began after the request cleared it (stateAboutToLoad).
    if (pending.request == 0 || pluginState.isLoading())
        return;

    const bool superseded = sampleSource.getNewestRequest() != pending.request;
    const bool loaded = sampleSource.getLoadedRequest() == pending.request;
    if (! superseded && ! loaded)
        return; // still loading, or it did not load: then the state stays as it is

    {
        const juce::ScopedLock sl (pendingSampleLock);
        if (pendingSample.request != pending.request)
            return;
        pendingSample = {};
    }
    if (loaded && ! superseded)
        keepLoadedSample (pending.path, pending.keeping);
}

void VardexAudioProcessor::keepLoadedSample (const juce::String& path, SampleKeeping keeping)
{
    storeSampleLocation (path, false);

    // The sample is this product's own; a musician's choice also switches it on. The host hears
    // a gesture for each parameter that moves, when it moves (for a background load that is
    // after the menu's own handling has ended).
    auto set = [this] (const char* id, float value)
    {
        auto* parameter = pluginState.getParameter (id);
        if (parameter == nullptr || parameter->getValue() == value)
            return;
        const calvet::QuixAudioParameter::ScopedChangeGesture gesture (parameter);
        parameter->setValueNotifyingHost (value);
    };
    set (ParameterIDs::smGlowmere, 0.0f);
    if (keeping == SampleKeeping::locationAndSwitchOn)
        set (ParameterIDs::noOn, 1.0f);
}

void VardexAudioProcessor::storeSampleLocation (const juce::String& path, bool otherProduct)
{
    const auto base = otherProduct ? otherProductPresets (pluginState)
                                   : pluginState.getDataFolder().getChildFile ("Expansions");
    const juce::File file (juce::File::isAbsolutePath (path) ? path : juce::String());

    // Only a file inside the base folder has a location that a later restore can find.
    pluginState.setStringParameter (ParameterIDs::sampLoc, SampleLocation::relativeLocation (base, file));
    pluginState.setStringParameter (ParameterIDs::samNa, file.getFileNameWithoutExtension());
}

void VardexAudioProcessor::loadInstrumentPreset (const juce::File& preset, bool store)
{
    if (! preset.existsAsFile())
        return;

    const auto contentFolder = pluginState.getDataFolder();
    // The instrument folder is checked from the sound packs' folder, whose own links are the
    // only ones trusted: the factory pack, its "Multisamples" or its "instruments" folder may
    // each be a link leading out. The other product's folder is checked from itself.
    auto base = contentFolder.getChildFile ("Expansions");
    auto root = base.getChildFile ("Factory").getChildFile ("Multisamples").getChildFile ("instruments");
    bool otherProduct = false;

    if (preset.getFileExtension() == ".glowmerePreset")
    {
        const auto otherFolder = pluginState.findDataFolderOf ("Glowmere2");
        const auto settingsFile = otherFolder.getChildFile ("Settings.xml");
        juce::String settingsError;
        // A missing file reads as an empty text, whose parse error is what the debug file holds.
        auto settings = otherFolder == juce::File() || ! settingsFile.exists()
                            ? calvet::parseXmlText ({}, &settingsError)
                            : calvet::parseXmlFile (settingsFile, calvet::inputlimits::maxSettingsFileBytes, &settingsError);
        if (settings != nullptr)
        {
            const auto userFolder = settings->getStringAttribute ("InstrumentDir");
            if (settings->getBoolAttribute ("UserInstrDir", false))
                root = juce::File::isAbsolutePath (userFolder) ? juce::File (userFolder) : juce::File();
            else
                root = otherFolder.getChildFile ("instruments");
            otherProduct = true;
            base = root;
        }
        else
        {
            writeDebugText (contentFolder, "Glowmere 2 Settings Debug.txt", settingsError);
        }
    }

    juce::String presetError;
    auto xml = calvet::parseXmlFile (preset, calvet::inputlimits::maxDocumentFileBytes, &presetError);
    if (xml == nullptr)
    {
        writeDebugText (contentFolder, "Glowmere 2 Preset Debug.txt", presetError);
        return;
    }

    // Values from a file: kept to what a keyboard can use before they become notes.
    const double startValue = calvet::readNumberAttribute (*xml, "stno", 0.0);
    const double rangeValue = calvet::readNumberAttribute (*xml, "sran", 0.0);
    const int start = (int) (juce::jlimit (0.0, 127.0, startValue * 60.0) + 0.499);
    const int range = (int) (juce::jlimit (0.0, 127.0, rangeValue * 12.0) + 0.499);

    const auto name = SampleLocation::descrambleText (xml->getStringAttribute ("intr"), getInstrumentScrambleKey());
    // A damaged name or a wrong key descrambles into malformed UTF-8, which names no folder
    // and must not be split into a path (splitting such a string reads outside it).
    const bool nameIsText = juce::CharPointer_UTF8::isValidString (name.toRawUTF8(), (int) name.getNumBytesAsUTF8());
    const auto folder = nameIsText ? SampleLocation::resolveInside (base, root, name) : juce::File();
    if (folder != juce::File())
        sampleSource.loadMultiSample (folder.getFullPathName(), { start, range, 0 }, base);

    if (store)
    {
        storeSampleLocation (preset.getFullPathName(), otherProduct);
        auto set = [this] (const char* id, double value)
        {
            if (auto* parameter = pluginState.getParameter (id))
                parameter->setValueNotifyingHost ((float) juce::jlimit (0.0, 1.0, value));
        };
        set (ParameterIDs::smGlowmere, otherProduct ? 1.0 : 0.0);
        set (ParameterIDs::smStar, startValue);
        set (ParameterIDs::smRan, rangeValue);
    }
}

void VardexAudioProcessor::restoreSample()
{
    // A sample that cannot be found (its pack not installed here, a drive not mounted) is
    // still the patch's: the state keeps naming it, as it does a missing wavetable, so a save
    // gives the names back unchanged and the patch is whole again once the file is back. What
    // plays meanwhile is no sample, never the one the instance held before, which the state
    // does not name. One that is found but cannot be read plays nothing either (IfUnreadable).
    const auto newestBefore = sampleSource.getNewestRequest();
    requestStoredSample();
    if (sampleSource.getNewestRequest() == newestBefore)
        sampleSource.clear();
}

void VardexAudioProcessor::requestStoredSample()
{
    if (pluginState.getStringParameter (ParameterIDs::samNa) == "---")
    {
        sampleSource.clear(); // takes the callback lock itself, and waits for its jobs outside it
        return;
    }

    const auto location = pluginState.getStringParameter (ParameterIDs::sampLoc).replaceCharacter ('/', '\\');

    auto* glowmere = pluginState.getParameter (ParameterIDs::smGlowmere);
    if (glowmere != nullptr && glowmere->getValue() != 0.0f)
    {
        const auto preset = SampleLocation::resolveInside (otherProductPresets (pluginState), location);
        if (preset != juce::File())
            loadInstrumentPreset (preset, false);
        return;
    }

    const auto expansions = pluginState.getDataFolder().getChildFile ("Expansions");
    const auto file = SampleLocation::resolveInside (expansions, location);
    const bool isInstrument = file.getFileExtension() == ".multipreset";
    const bool missing = file == juce::File() || ! file.existsAsFile();

    // The part of the location from a folder name on, looked up in the factory pack, checked
    // from the sound packs' folder: the factory pack itself may be a link leading out.
    auto factoryCopy = [&] (const juce::String& folderName)
    {
        const int at = location.indexOfIgnoreCase (folderName);
        return SampleLocation::resolveInside (expansions, expansions.getChildFile ("Factory"),
                                              at < 0 ? juce::String() : location.substring (at));
    };

    if (isInstrument)
    {
        if (! missing)
            loadInstrumentPreset (file, false);
        else if (const auto fallback = factoryCopy ("Multisamples"); fallback != juce::File())
            loadInstrumentPreset (fallback, true);
        return;
    }

    constexpr auto playNothing = SampleSource::IfUnreadable::playNothing;
    if (! missing)
    {
        startSampleLoad (file.getFullPathName(), SampleKeeping::nothing, playNothing);
        return;
    }

    if (file != juce::File())
    {
        const auto compressed = file.getSiblingFile (file.getFileNameWithoutExtension() + ".calvetx");
        if (compressed.existsAsFile() && SampleLocation::staysInside (expansions, compressed))
        {
            startSampleLoad (compressed.getFullPathName(), SampleKeeping::nothing, playNothing);
            return;
        }
    }

    if (const auto fallback = factoryCopy ("Samples"); fallback != juce::File())
        startSampleLoad (fallback.getFullPathName(), SampleKeeping::location, playNothing);
}
