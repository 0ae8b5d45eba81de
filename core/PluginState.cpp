#include "core/PluginState.h"
#include "core/QuixAudioProcessor.h"
#include "core/ProcessingHold.h"
#include "core/Utilities.h"
#include "core/InputLimits.h"
#include "core/XmlText.h"
#include "core/FileInput.h"
#include "core/XmlDocumentEnd.h"
#include "content/SampleLocation.h"
#include "content/library/FindLibraryComponent.h"
#include "content/library/SettingsFiles.h"
#include "effects/EffectRackOrder.h"
#include "effects/LevelMeter.h"
#include "gui/frame/CalvetDefaultLookAndFeel.h"

namespace calvet
{

PluginState::PluginState (QuixAudioProcessor* ownerProcessor)
    : applicationFolder (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                             .getChildFile ("CalvetVST")),
      owner (ownerProcessor)
{
    properties.set ("uiRatio", 1.0);
    setLookAndFeel (std::make_unique<CalvetDefaultLookAndFeel>());
    dataFolder = applicationFolder;
    waveNames.ensureStorageAllocated (200);
    parameterUpdates.startTimerHz (30);
}

void PluginState::ParameterUpdateTimer::timerCallback()
{
    // In a plug-in the message thread can be another thread than the one building the
    // instance: while parameters are still being added, this tick is skipped.
    const juce::ScopedTryLock listLock (state.parameterListLock);
    if (! listLock.isLocked())
        return;
    for (auto* p : state.parameters)
        p->collectUpdateFromOtherThread();
}

PluginState::~PluginState()
{
    parameterUpdates.stopTimer();
    // Owned objects go first; the tempo record and keyboard state are members and
    // go last. Parameters and listeners are not ours.
    effectRackOrders.clear();
    stringParameters.clear();
    levelMeters.clear();
    lookAndFeel.reset();
}

//==============================================================================
void PluginState::addListener (Listener* l)
{
    if (l != nullptr)
        listeners.addIfNotAlreadyThere (l);
}

void PluginState::removeListener (Listener* l)
{
    listeners.removeFirstMatchingValue (l);
}

void PluginState::notifyListeners (void (Listener::*callback)())
{
    for (int i = listeners.size(); --i >= 0;)
        if (i < listeners.size())
            (listeners.getUnchecked (i)->*callback)();
}

//==============================================================================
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

void PluginState::removeStringParameterListener (const juce::String& id, StringParameter::Listener* l)
{
    for (auto& record : stringParameters)
        if (record->id == id)
            record->listeners.removeFirstMatchingValue (l);
}

juce::File PluginState::getCurrentPackFolder() const
{
    return SampleLocation::resolvePackFolder (presetFolder, getStringParameter ("exp"));
}

//==============================================================================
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

//==============================================================================
EffectRackOrder* PluginState::addEffectRackOrder (const juce::String& rackId)
{
    effectRackOrders.push_back (std::make_unique<EffectRackOrder> (rackId));
    return effectRackOrders.back().get();
}

EffectRackOrder* PluginState::getEffectRackOrder (const juce::String& rackId) const
{
    for (auto& order : effectRackOrders)
        if (order->getId() == rackId)
            return order.get();
    return nullptr;
}

//==============================================================================
LevelMeter* PluginState::addLevelMeter (std::unique_ptr<LevelMeter> meter)
{
    if (meter == nullptr)
        return nullptr;
    levelMeters.push_back (std::move (meter));
    return levelMeters.back().get();
}

LevelMeter* PluginState::getLevelMeter (const juce::String& name) const
{
    for (auto& meter : levelMeters)
        if (meter->getName() == name)
            return meter.get();
    return nullptr;
}

void PluginState::setLookAndFeel (std::unique_ptr<CalvetDefaultLookAndFeel> newLookAndFeel)
{
    lookAndFeel = std::move (newLookAndFeel);
    if (lookAndFeel != nullptr)
        lookAndFeel->setPluginState (this);
}

//==============================================================================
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

    for (auto& order : effectRackOrders)
        xml->setAttribute (order->getId(), order->toString());

    for (auto& wave : wavetables)
        xml->setAttribute (wave->getId(), wave->getRelativePath());

    for (auto& array : floatArrays)
        xml->setAttribute (array->id, array->toString());

    for (auto& shape : envelopeStages)
        if (auto child = shape->createXml())
            xml->addChildElement (child.release());

    if (modulationMatrixState != nullptr)
        if (auto matrix = modulationMatrixState->createXml())
            xml->addChildElement (matrix.release());

    // Saving reads the grid under its own lock and changes nothing.
    if (auto grid = const_cast<SequencerSteps&> (noteGrid).createXml())
        xml->addChildElement (grid.release());

    for (auto& array : multiFloatArrays)
        if (auto child = array->createXml())
            xml->addChildElement (child.release());

    return xml;
}

void PluginState::loadFromXml (const juce::XmlElement& xml)
{
    if (! xml.getTagName().equalsIgnoreCase ("PluginState"))
        return;

    // The audio callback stays out, and the state counts as loading, until the last of
    // overlapping loads has ended (a host may restore on its own thread while the browser
    // loads a preset), and both are released on every way out of this one.
    const ScopedProcessingHold processingHeld (owner);
    const ScopedCount running (loadsRunning);

    notifyListeners (&Listener::stateAboutToLoad);

    presetName = xml.getStringAttribute ("preset");
    bankName = xml.getStringAttribute ("bank");
    presetVersionRead = xml.getIntAttribute ("PresetVersion", 0);

    for (auto& shape : envelopeStages)
    {
        if (auto* child = findChild (xml, shape->getId()))
        {
            shape->loadFromXml (*child);
            shape->updateLookupTable (shape->getLookupTableSize());
        }
    }

    for (auto& record : stringParameters)
    {
        record->value = xml.hasAttribute (record->id) ? xml.getStringAttribute (record->id) : record->defaultValue;
        for (int i = record->listeners.size(); --i >= 0;)
            record->listeners.getUnchecked (i)->stringParameterChanged (record->id, record->value);
    }

    for (auto& order : effectRackOrders)
        order->setFromString (validEffectOrderText (xml.getStringAttribute (order->getId())));

    // Without a "Matrix" child every row's destination is cleared.
    if (modulationMatrixState != nullptr)
        modulationMatrixState->loadFromXml (findChild (xml, "Matrix"));

    loadParameterValues (xml);

    if (! noteGridLock)
        if (auto* grid = findChild (xml, "SeqPreset"))
            noteGrid.loadFromXml (grid);

    // A stored path names a file or folder below the wave's own folder; one that
    // would lead out of it resolves to nothing and loads as missing.
    // An offline render (a bounce) must not start while the patch's waves still load in the
    // background, so a non-realtime owner loads them before the state load returns.
    const bool loadInBackground = owner == nullptr || ! owner->isNonRealtime();
    for (auto& wave : wavetables)
        wave->loadFromStoredPath (xml.getStringAttribute (wave->getId()), loadInBackground);

    for (auto& array : floatArrays)
        array->setFromString (xml.getStringAttribute (array->id));

    for (auto& array : multiFloatArrays)
        if (auto* child = findChild (xml, array->id))
            array->loadFromXml (child);

    notifyListeners (&Listener::stateLoaded);

    if (owner != nullptr)
        owner->updateHostDisplay();
}

namespace
{
    /** The XML of JUCE's chunk form: "VC2!", a little-endian text length, the text.
        JUCE's own reader takes the text as UTF-8 unchecked, and malformed UTF-8 in a damaged
        blob then makes string splitting read outside the text; here text that is not valid
        UTF-8 is read as Windows-1252, as JUCE reads files. */
    std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes)
    {
        constexpr juce::uint32 magic = 0x21324356; // "VC2!"
        if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
            return nullptr;

        const auto declared = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
        if (declared <= 0)
            return nullptr;

        const auto* text = static_cast<const char*> (data) + 8;
        auto length = juce::jmin (sizeInBytes - 8, declared);
        for (int i = 0; i < length; ++i)
            if (text[i] == 0)
                length = i; // the text ends at its terminator, as a C string would
        return parseXmlText (textFromBytes (text, (size_t) length));
    }
}

void PluginState::loadFromBinary (const void* data, int sizeInBytes)
{
    std::unique_ptr<juce::XmlElement> xml;

    auto load = [&]
    {
        xml = parseStateBlob (data, sizeInBytes);

        if (xml != nullptr)
            loadFromXml (*xml);

        notifyListeners (&Listener::hostStateRestored);
    };

    if (owner != nullptr)
    {
        const juce::ScopedLock sl (owner->getCallbackLock());
        load();
    }
    else
    {
        load();
    }
}

//==============================================================================
const juce::XmlElement* PluginState::findChild (const juce::XmlElement& xml, const juce::String& tag)
{
    // Tag names of the saved state are compared without regard to case.
    for (auto* child : xml.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;
    return nullptr;
}

bool PluginState::writeXmlFile (const juce::XmlElement& xml, const juce::File& file)
{
    juce::XmlElement::TextFormat format;
    format.dtd = {};
    format.customEncoding = "UTF-8";
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";
    return xml.writeTo (file, format);
}

juce::String PluginState::bankNameOf (const juce::File& presetFile) const
{
    // A preset lying in a sound pack's "Presets" folder itself (where a Save with no category
    // chosen puts it) is in no category: its bank is the empty name, which no category folder
    // can have, not the folder's name, which one can ("Presets/Presets").
    const auto folder = presetFile.getParentDirectory();
    if (presetFolder != juce::File() && folder.getFileName() == "Presets"
        && folder.getParentDirectory().getParentDirectory() == presetFolder)
        return {};
    return folder.getFileName();
}

bool PluginState::savePresetFile (const juce::File& file)
{
    const auto previousPreset = presetName;
    const auto previousBank = bankName;

    presetName = file.getFileNameWithoutExtension();
    bankName = bankNameOf (file);

    if (auto xml = createXml(); xml != nullptr && writeXmlFile (*xml, file))
        return true;

    presetName = previousPreset;
    bankName = previousBank;
    return false;
}

juce::String PluginState::savePresetAs (const juce::File& folder)
{
    juce::FileChooser chooser ("Save...",
                               folder.getChildFile (presetName + "." + presetExtension),
                               "*." + presetExtension);

    if (chooser.browseForFileToSave (true))
        savePresetFile (chooser.getResult().withFileExtension (presetExtension));

    return presetName;
}

bool PluginState::loadPresetFile (const juce::File& file)
{
    if (! presetLoadingEnabled || ! file.existsAsFile())
        return false;

    juce::String parseError;
    juce::String text;
    std::unique_ptr<juce::XmlElement> xml;
    if (readTextFile (file, inputlimits::maxDocumentFileBytes, text, &parseError))
        xml = parseXmlText (text, &parseError);

    // A file that is no plug-in state (or no XML, or one cut short) loads nothing and counts
    // as failed; the reason is kept for whoever debugs the preset.
    juce::String failure;
    if (xml == nullptr)
        failure = parseError;
    else if (! xml->getTagName().equalsIgnoreCase ("PluginState"))
        failure = "Root element is <" + xml->getTagName() + ">, not <PluginState>";
    else if (! closesRootElement (text, *xml))
        failure = "The document ends before its root element <" + xml->getTagName() + "> is closed";

    if (failure.isNotEmpty())
    {
        // Never written through a link in its place that leads out of the content folder,
        // dangling or not.
        SampleLocation::replaceFixedFile (dataFolder, "Preset Debug.txt", failure);
        return false;
    }

    loadFromXml (*xml);
    presetName = file.getFileNameWithoutExtension();
    bankName = bankNameOf (file);
    return true;
}

bool PluginState::loadInitPreset()
{
    // Not read through a link leading out of the sound-pack root, as no listed preset is.
    const auto init = SampleLocation::fixedFile (presetFolder, "Init." + presetExtension);
    if (init == juce::File() || ! loadPresetFile (init))
        return false;

    presetName = "Init";
    return true;
}

//==============================================================================
namespace
{
    /** The folder named by a redirection file, or none. */
    juce::File readDataLocation (const juce::File& redirectionFile)
    {
        if (! redirectionFile.existsAsFile())
            return {};

        auto xml = calvet::parseXmlFile (redirectionFile, inputlimits::maxSettingsFileBytes);
        if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("Data"))
            return {};

        const auto location = xml->getStringAttribute ("Location");
        if (location.isEmpty() || ! juce::File::isAbsolutePath (location))
            return {};

        const juce::File folder (location);
        return folder.isDirectory() ? folder : juce::File();
    }

    /** A content folder's "Settings.txt", never read through a link leading out of the folder. */
    std::unique_ptr<juce::XmlElement> readSettingsOf (const juce::File& folder)
    {
        if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
            return nullptr;

        const auto file = SampleLocation::fixedFile (folder, "Settings.txt");
        if (file == juce::File())
            return nullptr;

        return calvet::parseXmlFile (file, inputlimits::maxSettingsFileBytes);
    }

    /** Whether the editor could be drawn from a content folder, as the finder page decides it:
        its sound packs are there and hold the skin its own settings name, or one to fall back to. */
    bool canDrawEditorFrom (const juce::File& folder)
    {
        const auto settings = readSettingsOf (folder);
        const auto skinPath = SettingsFiles::readGeneralSettings (settings.get()).skinPath;
        return ! FindLibraryComponent::whatIsMissing (folder, skinPath).has_value();
    }
}

void PluginState::setProductName (const juce::String& name)
{
    productName = name;
    dataFolder = applicationFolder.getChildFile (name);
    dataFolderMissing = false;

    const auto redirection = applicationFolder.getChildFile (name + " Data Location.txt");
    if (dataFolder.getChildFile ("Settings.txt").existsAsFile())
    {
        // The default folder wins, unless the finder page would cover the editor for it (its
        // sound packs or their skins are gone) and the folder located on that page holds the
        // settings, the packs and a skin: that one was chosen for them, and choosing it again
        // in every new instance would be the only way back.
        if (! canDrawEditorFrom (dataFolder))
        {
            const auto located = readDataLocation (redirection);
            if (FindLibraryComponent::holdsContent (located) && canDrawEditorFrom (located))
                dataFolder = located;
        }
        return;
    }

    const auto redirected = readDataLocation (redirection);
    if (redirected != juce::File())
    {
        dataFolder = redirected;
        return;
    }

    dataFolderMissing = true;
}

juce::File PluginState::findDataFolderOf (const juce::String& name) const
{
    const auto candidate = applicationFolder.getChildFile (name);
    if (candidate.getChildFile ("Settings.txt").existsAsFile()
        || candidate.getChildFile ("Settings.xml").existsAsFile())
        return candidate;

    return readDataLocation (applicationFolder.getChildFile (name + " Data Location.txt"));
}

void PluginState::setPresetLocation (const juce::File& folder, const juce::String& extension)
{
    presetFolder = folder;
    presetExtension = extension;
    loadInitPreset();
}

void PluginState::setWaveFolder (const juce::File& folder, const juce::String& pattern)
{
    waveFolder = folder;
    for (auto& file : SampleLocation::findChildrenInside (folder, folder, juce::File::findFiles, pattern))
        waveNames.add (file.getFileNameWithoutExtension());
    repointWaves (false);
}

void PluginState::setWavetableFolder (const juce::File& folder, const juce::String& pattern)
{
    wavetableFolder = folder;
    for (auto& subFolder : SampleLocation::findChildrenInside (folder, folder, juce::File::findDirectories, pattern))
        wavetableNames.add (subFolder.getFileNameWithoutExtension());
    repointWaves (true);
}

void PluginState::repointWaves (bool multiFrame)
{
    // Waves made before a folder change (the content folder located later) load and
    // resolve their stored paths inside the new folder, not the old one.
    for (auto& wave : wavetables)
        if (wave->isMultiFrame() == multiFrame)
        {
            wave->setFolder ((multiFrame ? wavetableFolder : waveFolder).getFullPathName());
            wave->setNames (multiFrame ? wavetableNames : waveNames);
        }
}

std::unique_ptr<juce::XmlElement> PluginState::loadSettings()
{
    auto xml = readSettingsOf (dataFolder);
    if (xml == nullptr)
        return nullptr;

    if (xml->hasAttribute ("SkinName"))
        skinName = xml->getStringAttribute ("SkinName");

    return xml;
}

void PluginState::saveSettings (const juce::XmlElement& settings)
{
    // Nor written through one: the link stays as the user made it.
    if (const auto file = SampleLocation::fixedFile (dataFolder, "Settings.txt"); file != juce::File())
        writeXmlFile (settings, file);
}

} // namespace calvet
