/*
 * Tests the plug-in state on a bare processor: named strings, listeners, the look and feel, effect
 * orders, the note grid, and loading from XML, host blobs and preset files. StateFixture registers
 * the entries that a load can fill, and two CallLog objects write into one shared list, so the
 * tests can compare the order of calls across listeners as well as their number. A load tells
 * listeners before and after it changes anything, while a rejected input leaves the values alone.
 * The file tests at the end also check that a failed load records its reason in "Preset Debug.txt"
 * in the data folder.
 */
#include <gtest/gtest.h>
#include "core/PluginState.h"
#include "core/QuixAudioProcessor.h"
#include "effects/EffectRackOrder.h"
#include "effects/LevelMeter.h"
#include "gui/frame/CalvetDefaultLookAndFeel.h"
#include "core/InputLimits.h"
#include "support/HostileFiles.h"
#include "support/TestEnvironment.h"

namespace PluginStateTests
{

using calvet::PluginState;

/** The framework processor with nothing of the product: owns a bare plug-in state. */
struct BareProcessor : calvet::QuixAudioProcessor
{
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    // The processor is itself a listener of its state; tests that want only the logs take it off
    // the list first.
    void stateLoaded() override {}
};

// One object serves both listener kinds and prefixes each line with its name. The log pointer is
// used without a check, so it must be set before the object is registered anywhere.
struct CallLog : PluginState::Listener, calvet::StringParameter::Listener
{
    juce::String name;
    juce::StringArray* log = nullptr;
    void stateAboutToLoad() override { log->add (name + ".about"); }
    void stateLoaded() override { log->add (name + ".loaded"); }
    void hostStateRestored() override { log->add (name + ".restored"); }
    void stringParameterChanged (const juce::String& id, const juce::String& value) override { log->add (name + ":" + id + "=" + value); }
};

/** A state with the entries a product registers, ready for loads. */
struct StateFixture : ::testing::Test
{
    // Must stay ahead of state, which refers to an object inside the processor; members are built
    // in the order they are declared.
    BareProcessor processor;
    PluginState& state = processor.getPluginState();
    juce::StringArray log;
    CallLog first, second;

    StateFixture()
    {
        // The second argument is both the starting value and the one a load falls back to when the
        // attribute is missing.
        state.addStringParameter ("exp", "Factory");
        state.addStringParameter ("m1Na", "Macro 1");
        state.addEffectRackOrder ("efRa");
        state.addEffectRackOrder ("efRa2");
        first.name = "first";
        second.name = "second";
        first.log = second.log = &log;
    }
};

TEST_F (StateFixture, LookupsOfUnknownIdsFindNothing)
{
    EXPECT_EQ (state.getStringParameter ("nope"), juce::String());
    EXPECT_TRUE (state.getProperty ("nope").isVoid());
    EXPECT_EQ (state.getEffectRackOrder ("efRa3"), nullptr);
    EXPECT_EQ (state.getEffectRackOrder ("EFRA"), nullptr); // exact, case-sensitive
    EXPECT_EQ (state.getLevelMeter ("Meter"), nullptr);
    // This property exists from the start, unlike the unknown one above, which comes back void.
    EXPECT_DOUBLE_EQ ((double) state.getProperty ("uiRatio"), 1.0);

    // The state takes over the meter and hands back a plain pointer, the same one a later lookup
    // by exact name gives.
    auto* meter = state.addLevelMeter (std::make_unique<LevelMeter> ("Meter"));
    EXPECT_EQ (state.getLevelMeter ("Meter"), meter);
    EXPECT_EQ (state.getLevelMeter ("meter"), nullptr);
}

TEST_F (StateFixture, StringValuesTellEveryListenerOnEverySet)
{
    state.addStringParameterListener ("exp", &first);
    state.addStringParameterListener ("exp", &second);
    // Adding the same listener again has no effect and null is ignored, so the set below gives two
    // log lines, the last listener first.
    state.addStringParameterListener ("exp", &second);
    state.addStringParameterListener ("exp", nullptr);

    state.setStringParameter ("exp", "Factory"); // unchanged still tells
    EXPECT_EQ (log, juce::StringArray ({ "second:exp=Factory", "first:exp=Factory" }));

    // Setting an unknown ID creates no entry and tells nobody; the log keeps its two lines.
    state.setStringParameter ("unregistered", "x");
    EXPECT_EQ (state.getStringParameter ("unregistered"), juce::String());
    EXPECT_EQ (log.size(), 2);

    // Two records with one ID: the first is found, a set reaches both.
    state.addStringParameter ("twice", "a");
    state.addStringParameter ("twice", "b");
    EXPECT_EQ (state.getStringParameter ("twice"), "a");
    state.setStringParameter ("twice", "c");
    EXPECT_EQ (state.getStringParameter ("twice"), "c");
}

TEST_F (StateFixture, StateListenersAreToldAroundLoadsLastRegisteredFirst)
{
    state.removeListener (&processor); // only the two logs
    state.addListener (&first);
    state.addListener (&second);
    state.addListener (&second);
    state.addListener (nullptr);
    state.removeListener (nullptr);

    state.loadFromXml (juce::XmlElement ("pluginstate")); // tag case ignored
    // Every listener hears that a load is coming before the first hears that it is done. There is
    // no "restored" line, since that call belongs to host blobs.
    EXPECT_EQ (log, juce::StringArray ({ "second.about", "first.about", "second.loaded", "first.loaded" }));

    log.clear();
    state.loadFromXml (juce::XmlElement ("Settings"));
    // The root tag is checked before anyone is told, so a refused document does not even cause an
    // "about" call.
    EXPECT_TRUE (log.isEmpty());

    // Processing must not stay suspended once the loads are over.
    EXPECT_FALSE (processor.isSuspended());
}

TEST_F (StateFixture, LookAndFeelIsOwnedAndReplaced)
{
    struct Tracked : calvet::CalvetDefaultLookAndFeel
    {
        bool* deleted;
        explicit Tracked (bool* flag) : deleted (flag) {}
        ~Tracked() override { *deleted = true; }
    };

    // A state has a look and feel from the start, and it points back to the state it belongs to.
    ASSERT_NE (state.getLookAndFeel(), nullptr);
    EXPECT_EQ (state.getLookAndFeel()->getPluginState(), &state);

    // The flags live outside the block because the destructors write to them while the other
    // processor is being torn down.
    bool firstDeleted = false, secondDeleted = false;
    {
        BareProcessor other;
        other.getPluginState().setLookAndFeel (std::make_unique<Tracked> (&firstDeleted));
        other.getPluginState().setLookAndFeel (std::make_unique<Tracked> (&secondDeleted));
        // Setting the second object destroys the first at once, not only when the state goes.
        EXPECT_TRUE (firstDeleted);
        EXPECT_FALSE (secondDeleted);
        EXPECT_EQ (other.getPluginState().getLookAndFeel()->getPluginState(), &other.getPluginState());
    }
    // The last object set is destroyed together with its state.
    EXPECT_TRUE (secondDeleted);
}

TEST_F (StateFixture, XmlRoundTripRestoresValuesAndFallsBackToDefaults)
{
    state.setStringParameter ("exp", "Pack A");
    state.getEffectRackOrder ("efRa")->setFromString ("8,7,6,5,4,3,2,1,0");
    state.noteGrid.addNote (3, 20, 0.25f, false);
    state.noteGrid.steps = 12;
    state.presetVersionToWrite = 1;

    auto xml = state.createXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PluginState");
    // A state that has never loaded or saved a preset already carries these two names.
    EXPECT_EQ (xml->getStringAttribute ("preset"), "Init");
    EXPECT_EQ (xml->getStringAttribute ("bank"), "Arps");
    EXPECT_EQ (xml->getIntAttribute ("PresetVersion"), 1);
    EXPECT_EQ (xml->getStringAttribute ("efRa"), "8,7,6,5,4,3,2,1,0");
    EXPECT_EQ (xml->getStringAttribute ("efRa2"), "0,1,2,3,4,5,6,7,8");
    EXPECT_NE (xml->getChildByName ("SeqPreset"), nullptr);

    BareProcessor other;
    auto& restored = other.getPluginState();
    restored.addStringParameter ("exp", "Factory");
    restored.addStringParameter ("m1Na", "Macro 1");
    restored.addEffectRackOrder ("efRa");
    restored.addEffectRackOrder ("efRa2");
    // Without this edit the entry would hold "Macro 1" anyway, and finding it after the load would
    // prove nothing.
    restored.setStringParameter ("m1Na", "edited");
    restored.getEffectRackOrder ("efRa2")->setFromString ("1,0");

    // With the two attributes gone, the string must return to its registered default and the order
    // to 0..8.
    xml->removeAttribute ("m1Na");
    xml->removeAttribute ("efRa2");
    restored.loadFromXml (*xml);

    EXPECT_EQ (restored.getStringParameter ("exp"), "Pack A");
    EXPECT_EQ (restored.getStringParameter ("m1Na"), "Macro 1");
    EXPECT_EQ (restored.getEffectRackOrder ("efRa")->toString(), "8,7,6,5,4,3,2,1,0");
    EXPECT_EQ (restored.getEffectRackOrder ("efRa2")->toString(), "0,1,2,3,4,5,6,7,8");
    EXPECT_EQ (restored.noteGrid.steps, 12);
    EXPECT_EQ (restored.presetVersionRead, 1);
    {
        // getNote hands out a pointer to a note in the grid, so the lock is held for as long as
        // the note is read.
        const juce::ScopedLock sl (restored.noteGrid.getLock());
        // Ends the test if the note is missing, because the next line uses the pointer without a
        // check.
        ASSERT_EQ (restored.noteGrid.getNumNotes(), 1);
        EXPECT_EQ (restored.noteGrid.getNote (0)->startStep, 3);
    }

    // Missing names load as empty; a locked grid is left as it is.
    restored.noteGridLock = true;
    // The XML still holds one note, so an empty grid after the next load shows that the lock kept
    // it out.
    restored.noteGrid.clearNotes();
    xml->removeAttribute ("preset");
    restored.loadFromXml (*xml);
    // Unlike the strings above, a missing preset name does not go back to its starting value
    // "Init".
    EXPECT_EQ (restored.getPresetName(), juce::String());
    const juce::ScopedLock sl (restored.noteGrid.getLock());
    EXPECT_EQ (restored.noteGrid.getNumNotes(), 0);
}

TEST_F (StateFixture, HostBlobsThatCannotBeReadLoadNothingButStillReportTheRestore)
{
    state.removeListener (&processor);
    state.addListener (&first);

    juce::MemoryBlock good;
    {
        state.setStringParameter ("exp", "From Blob");
        processor.copyXmlToBinary (*state.createXml(), good);
        // Puts the old value back, so "Factory" means nothing was loaded and "From Blob" means the
        // blob was.
        state.setStringParameter ("exp", "Factory");
    }

    // A blob is four magic characters, a four-byte length with the low byte first, then the text.
    // Here the magic is right but the length is 0, so the text counts as empty.
    const char zeroCount[12] = { 'V', 'C', '2', '!', 0, 0, 0, 0, 'x', 'y', 'z', 0 };
    // Length and text are sound, four bytes holding "<a/>"; only the magic differs.
    const char wrongMagic[16] = { 'V', 'C', '3', '!', 4, 0, 0, 0, '<', 'a', '/', '>', 0 };
    struct Case { const void* data; int size; };
    // The 8-byte case is a header with no text behind it. The last one announces 0x20 = 32 bytes
    // of text but has 24 - 8 = 16, which end at "<PluginState exp".
    const Case bad[] = {
        { nullptr, 0 },
        { good.getData(), 8 },
        { zeroCount, (int) sizeof (zeroCount) },
        { wrongMagic, (int) sizeof (wrongMagic) },
        { "VC2!\x20\0\0\0<PluginState exp=", 24 }, // truncated text does not parse
    };

    for (auto& c : bad)
    {
        log.clear();
        state.loadFromBinary (c.data, c.size);
        // The host did hand over a state, so listeners hear of the restore even though nothing
        // loaded; "about" and "loaded" must be absent.
        EXPECT_EQ (log, juce::StringArray ({ "first.restored" })) << c.size;
        EXPECT_EQ (state.getStringParameter ("exp"), "Factory") << c.size;
    }

    log.clear();
    state.loadFromBinary (good.getData(), (int) good.getSize());
    // For a good blob the restore is reported last, when the new values are already in place.
    EXPECT_EQ (log, juce::StringArray ({ "first.about", "first.loaded", "first.restored" }));
    EXPECT_EQ (state.getStringParameter ("exp"), "From Blob");
}

TEST_F (StateFixture, PresetFilesRoundTripAndNameThePresetAndBank)
{
    auto bank = vardextest::makeTemporaryFolder ("presets").getChildFile ("LEAD");
    ASSERT_TRUE (bank.createDirectory());
    auto file = bank.getChildFile ("Bright Saw.vardexPreset");
    state.enablePresetLoading();

    state.setStringParameter ("exp", "Saved");
    ASSERT_TRUE (state.savePresetFile (file));
    // A successful save renames the current preset after the file and the bank after its folder.
    EXPECT_EQ (state.getPresetName(), "Bright Saw");
    EXPECT_EQ (state.getBankName(), "LEAD");

    const auto text = file.loadFileAsString();
    // The prolog, its encoding and the CR LF line end are part of the file format and are compared
    // literally.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    EXPECT_TRUE (text.contains ("\r\n"));

    // Saved under another name inside: the file and folder names win on load.
    state.setStringParameter ("exp", "Changed");
    ASSERT_TRUE (state.loadPresetFile (file));
    EXPECT_EQ (state.getStringParameter ("exp"), "Saved");
    EXPECT_EQ (state.getPresetName(), "Bright Saw");
    EXPECT_EQ (state.getBankName(), "LEAD");

    // A write that fails keeps the names it had.
    EXPECT_FALSE (state.savePresetFile (bank.getChildFile ("missing folder").getChildFile ("X.vardexPreset")));
    // The names are taken over only after the write succeeds, so neither "X" nor "missing folder"
    // may appear here.
    EXPECT_EQ (state.getPresetName(), "Bright Saw");
    EXPECT_EQ (state.getBankName(), "LEAD");

    EXPECT_FALSE (state.loadPresetFile (bank.getChildFile ("absent.vardexPreset")));
}

TEST_F (StateFixture, PresetsAreNotLoadedUntilLoadingIsEnabled)
{
    auto folder = vardextest::makeTemporaryFolder ("init");
    state.setStringParameter ("exp", "From Init");
    // Saving works before loading is enabled; only loads are held back.
    ASSERT_TRUE (state.savePresetFile (folder.getChildFile ("Init.vardexPreset")));
    state.setStringParameter ("exp", "Factory");

    state.setPresetLocation (folder, "vardexPreset"); // would load Init at once
    EXPECT_EQ (state.getStringParameter ("exp"), "Factory");
    // Refused although the location is set and Init exists there, since enablePresetLoading has
    // not been called yet.
    EXPECT_FALSE (state.loadInitPreset());

    state.enablePresetLoading();
    // Finds the file by the name Init plus the extension given to setPresetLocation.
    EXPECT_TRUE (state.loadInitPreset());
    EXPECT_EQ (state.getStringParameter ("exp"), "From Init");
    EXPECT_EQ (state.getPresetName(), "Init");
    EXPECT_EQ (state.getBankName(), folder.getFileName());
}

TEST_F (StateFixture, UnparsablePresetsLeaveTheStateAndRecordOnlyTheLastError)
{
    auto data = vardextest::makeTemporaryFolder ("data");
    // This folder does not exist yet, so recording the first error has to create it.
    state.setDataFolder (data.getChildFile ("not yet there"));
    state.enablePresetLoading();
    auto bad1 = data.getChildFile ("one.vardexPreset");
    auto bad2 = data.getChildFile ("two.vardexPreset");
    // Two different mistakes, an unclosed quote and an attribute without a value, so that the
    // parser gives two different messages.
    bad1.replaceWithText ("<PluginState exp=\"x></PluginState>");
    bad2.replaceWithText ("<PluginState exp></PluginState>");

    EXPECT_FALSE (state.loadPresetFile (bad1));
    const auto debugFile = data.getChildFile ("not yet there").getChildFile ("Preset Debug.txt");
    ASSERT_TRUE (debugFile.existsAsFile());
    const auto firstError = debugFile.loadFileAsString();
    EXPECT_FALSE (firstError.isEmpty());

    EXPECT_FALSE (state.loadPresetFile (bad2));
    const auto secondError = debugFile.loadFileAsString();
    EXPECT_FALSE (secondError.isEmpty());
    EXPECT_NE (secondError, firstError);
    // The record is replaced and not appended to: the second text must not contain the first.
    EXPECT_FALSE (secondError.contains (firstError));
    EXPECT_EQ (state.getStringParameter ("exp"), "Factory");
    EXPECT_EQ (state.getPresetName(), "Init");
}

TEST_F (StateFixture, PresetFilesNeverPullInFilesTheyReference)
{
    auto folder = vardextest::makeTemporaryFolder ("entities");
    // The entity is defined only in this neighbouring file, so its text can reach the state only
    // if the parser opens it.
    folder.getChildFile ("leak.dtd").replaceWithText ("<!ENTITY secret \"LEAKED\">");
    auto preset = folder.getChildFile ("Evil.vardexPreset");
    preset.replaceWithText ("<?xml version=\"1.0\"?>\n<!DOCTYPE PluginState SYSTEM \"leak.dtd\">\n"
                            "<PluginState exp=\"&secret;\"/>");
    state.enablePresetLoading();

    // The result is deliberately not checked: the load may fail or succeed, as long as the outside
    // text stays out.
    state.loadPresetFile (preset);
    EXPECT_FALSE (state.getStringParameter ("exp").contains ("LEAKED"));
}

TEST_F (StateFixture, PresetsThatStallTheXmlParserOrHoldNoElementLoadNothing)
{
    auto data = vardextest::makeTemporaryFolder ("stall");
    state.setDataFolder (data);
    state.enablePresetLoading();
    auto preset = data.getChildFile ("Stall.vardexPreset");
    // The second holds no element, which JUCE's parser reports without a reason.
    for (auto* text : { "<?xml version=\"1.0\"?>\n<PluginState exp=\"Other\"><?p?>text</PluginState>",
                        "<?xml version=\"1.0\"?>\n" })
    {
        // Removes the reason left by the previous text, so the one found below belongs to this
        // load.
        data.getChildFile ("Preset Debug.txt").deleteFile();
        preset.replaceWithText (text);
        EXPECT_FALSE (state.loadPresetFile (preset)) << text;
        EXPECT_EQ (state.getStringParameter ("exp"), "Factory");
        EXPECT_TRUE (data.getChildFile ("Preset Debug.txt").loadFileAsString().isNotEmpty()) << text;
    }
}

TEST_F (StateFixture, PresetsThatWouldCrashHangOrExhaustTheHostLoadNothingAndSayWhy)
{
    auto data = vardextest::makeTemporaryFolder ("hostile-presets");
    state.setDataFolder (data);
    state.enablePresetLoading();
    const auto debugFile = data.getChildFile ("Preset Debug.txt");

    const auto nested = data.getChildFile ("Nested.vardexPreset");
    // 60000 open elements with no end tags. The reason expected below is the depth limit of 256,
    // so the load has to stop there and not at the missing tags.
    nested.replaceWithText ("<PluginState exp=\"Other\">" + juce::String::repeatedString ("<e>", 60000) + "</PluginState>");
    const auto pipe = data.getChildFile ("Pipe.vardexPreset");
    // Opening or reading a pipe that nobody writes to can wait for ever, so the kind of file has
    // to be checked before it is read.
    ASSERT_TRUE (vardextest::makeNamedPipe (pipe));
    const auto endless = data.getChildFile ("Zero.vardexPreset");
    ASSERT_TRUE (vardextest::makeEndlessDeviceLink (endless));
    const auto huge = data.getChildFile ("Huge.vardexPreset");
    // One byte over the limit, the smallest size that must be refused. A sparse file has that
    // length without filling the disk.
    ASSERT_TRUE (vardextest::makeSparseFile (huge, (juce::int64) calvet::inputlimits::maxDocumentFileBytes + 1));

    struct Case { juce::File preset; const char* reasonPart; };
    const Case cases[] = {
        { nested, "nested more than 256 levels" },
        { pipe, "not a regular file" },
        { endless, "not a regular file" },
        { huge, "larger than" },
    };
    for (const auto& c : cases)
    {
        debugFile.deleteFile();
        // Starts as true, so the check below passes only if the load really ran and returned
        // false.
        bool loaded = true;
        ASSERT_TRUE (vardextest::finishesWithin (std::chrono::seconds (10), { pipe },
                                                 [&] { loaded = state.loadPresetFile (c.preset); }))
            << "the load blocked: " << c.preset.getFileName();
        EXPECT_FALSE (loaded) << c.preset.getFileName();
        EXPECT_EQ (state.getStringParameter ("exp"), "Factory");
        // Each case must be refused for its own reason; a general parse error would not do.
        EXPECT_TRUE (debugFile.loadFileAsString().contains (c.reasonPart)) << debugFile.loadFileAsString();
    }
}

} // namespace PluginStateTests
