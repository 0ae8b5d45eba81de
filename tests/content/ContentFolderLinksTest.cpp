// Every list the plug-in makes of the content folder offers only what lies inside it: an
// entry, a pack's folder or a whole pack that is a symbolic link leading out is never
// offered, listed, opened or written, while a link to another place inside the content
// folder, and a pack whose name holds a "\", are content like any other.
#include "content/SampleLocation.h"
#include "content/library/ExpansionContent.h"
#include "content/library/FindLibraryComponent.h"
#include "content/library/PresetBrowser.h"
#include "content/library/SettingsComponent.h"
#include "content/library/SettingsFiles.h"
#include "content/library/WavetableMenu.h"
#include "core/ParameterIDs.h"
#include "core/VardexAudioProcessor.h"
#include "gui/effects/ImpulseResponseLibrary.h"
#include "gui/frame/MenuRunner.h"
#include "gui/frame/SampleMenu.h"
#include "gui/frame/SkinImages.h"
#include "gui/synth/BottomTabbedScreen.h"
#include "gui/synth/SampleDrop.h"
#include "gui/synth/StepSequencerUI.h"
#include "gui/synth/WaveDisplaySelector.h"
#include "support/AudioFixtures.h"
#include "support/FolderWatch.h"
#include "support/TestEnvironment.h"
#include <gtest/gtest.h>
#include <functional>

namespace ContentFolderLinksTests
{
namespace
{
/** A content folder beside a folder outside it, with a plug-in state pointed at the first. */
struct Content
{
    Content()
    {
        expansions.createDirectory();
        outside.createDirectory();
        state.setPresetLocation (expansions, "vardexPreset");
    }

    juce::File root = vardextest::makeTemporaryFolder ("content-links");
    juce::File dataFolder = root.getChildFile ("Data");
    juce::File expansions = dataFolder.getChildFile ("Expansions");
    juce::File outside = root.getChildFile ("Elsewhere");
    VardexAudioProcessor processor;
    calvet::PluginState& state = processor.getPluginState();
};

/** Makes an entry of a list: a folder, or a small file. */
void makeEntry (const juce::File& at, bool isFolder)
{
    if (isFolder)
        ASSERT_TRUE (at.createDirectory());
    else
        ASSERT_TRUE (at.getParentDirectory().createDirectory() && at.replaceWithText ("entry"));
}

void link (const juce::File& target, const juce::File& at)
{
    ASSERT_TRUE (at.getParentDirectory().createDirectory());
    ASSERT_TRUE (target.createSymbolicLink (at, true)) << at.getFullPathName();
}

/** One list of the content folder: where a pack keeps its entries, what they are named like,
    and the names (without extension) the list offers. */
struct ListCase
{
    const char* what;
    const char* folder;
    const char* extension;
    bool entriesAreFolders;
    std::function<juce::StringArray (Content&)> list;
};

juce::StringArray namesOf (const juce::Array<juce::File>& files)
{
    juce::StringArray names;
    for (const auto& f : files)
        names.add (f.getFileNameWithoutExtension());
    return names;
}

juce::StringArray namesOf (const juce::StringArray& paths)
{
    juce::StringArray names;
    for (const auto& p : paths)
        names.add (juce::File (p).getFileNameWithoutExtension());
    return names;
}

juce::StringArray itemTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (const auto& item : calvet::MenuRunner::menuItemsOf (menu))
        if (item.itemId > 0)
            texts.add (item.text);
    return texts;
}

const juce::StringArray packs { "Main", "Other\\Pack", "LinkedFolder", "LinkedPack", "Shared" };

/** The names a preset browser shows, over every pack, with the category "Cat" selected. */
juce::StringArray browserNames (Content& c, bool presets)
{
    juce::StringArray names;
    for (const auto& pack : packs)
    {
        PresetBrowser browser (c.expansions.getChildFile (pack).getChildFile ("Presets"),
                               c.expansions.getChildFile ("Favorites/Presets"), nullptr, "Cat", {});
        browser.setFileExtension (".vardexPreset");
        browser.selectFolder ("Cat", false);
        names.addArray (presets ? browser.getPresetNames() : browser.getFolderNames());
    }
    return names;
}

const ListCase lists[] = {
    { "wavetable list", "Wavetables", ".wt", true,
      [] (Content& c) { return namesOf (*SampleLocation::findExpansionWavetables (c.expansions)); } },
    { "wavetable menu", "Wavetables", ".wt", true, [] (Content& c)
      {
          int ticked = 0;
          return itemTexts (WavetableMenu::build (c.expansions, {}, ticked));
      } },
    { "LFO shapes", "LFOs", ".wav", false, [] (Content& c)
      {
          calvet::WaveDisplaySelector display;
          display.lfoFileMode = true;
          display.setPluginState (&c.state);
          return namesOf (display.getLfoFiles());
      } },
    { "modulation envelopes", "Mod Env", ".modEnv", false, [] (Content& c)
      {
          BottomTabbedScreen tabs;
          tabs.setupTabs (&c.state, nullptr);
          tabs.refreshModEnvPresetList();
          return namesOf (tabs.getModEnvPresetFiles());
      } },
    { "sequencer patterns", "Sequencer", ".seq", false, [] (Content& c)
      {
          StepSequencerUI page;
          page.attach (&c.state);
          page.refreshPresetList();
          auto names = namesOf (page.getPresetFiles());
          // The menu offers the same files.
          EXPECT_EQ (itemTexts (page.buildPresetMenu()), names);
          return names;
      } },
    { "impulse responses", "Impulse Responses", ".wav", false, [] (Content& c)
      { return namesOf (ImpulseResponseLibrary::flatten (ImpulseResponseLibrary::scan (c.expansions))); } },
    { "samples", "Samples", ".wav", false, [] (Content& c)
      { return namesOf (SampleMenu::build (c.expansions, {}, {}).paths); } },
    { "multi-sample instruments", "Multisamples/presets/Strings", ".multipreset", false, [] (Content& c)
      { return namesOf (SampleMenu::build (c.expansions, {}, {}).paths); } },
    { "preset categories", "Presets", "", true, [] (Content& c) { return browserNames (c, false); } },
    { "presets", "Presets/Cat", ".vardexPreset", false, [] (Content& c) { return browserNames (c, true); } },
    { "skins", "Skins", "", true, [] (Content& c)
      {
          juce::Array<juce::File> paths;
          GeneralTab::buildSkinMenu (c.expansions, {}, paths);
          return namesOf (paths);
      } },
};
} // namespace

TEST (ContentFolderLinks, EveryListOffersOnlyWhatLiesInsideTheContentFolder)
{
    for (const auto& list : lists)
    {
        SCOPED_TRACE (list.what);
        Content c;
        const juce::String folder (list.folder), extension (list.extension);
        auto entry = [&] (const juce::String& pack, const juce::String& name)
        {
            return c.expansions.getChildFile (pack).getChildFile (folder).getChildFile (name + extension);
        };

        // Kept: a plain entry, a link to an entry elsewhere inside, an entry of a pack whose
        // name holds a "\".
        makeEntry (entry ("Main", "KeptPlain"), list.entriesAreFolders);
        const auto sharedTarget = c.expansions.getChildFile ("Shared/Target" + extension);
        makeEntry (sharedTarget, list.entriesAreFolders);
        link (sharedTarget, entry ("Main", "KeptLinked"));
        makeEntry (entry ("Other\\Pack", "KeptBackslash"), list.entriesAreFolders);

        // Left out: an entry that is a link leading out (also one named with a "\"), the
        // pack's folder as such a link, and a whole pack as one.
        const auto outsideEntry = c.outside.getChildFile ("Entry/Target" + extension);
        makeEntry (outsideEntry, list.entriesAreFolders);
        link (outsideEntry, entry ("Main", "EscapedEntry"));
        link (outsideEntry, entry ("Main", "Escaped\\Named"));
        makeEntry (c.outside.getChildFile ("Folder/EscapedFolder" + extension), list.entriesAreFolders);
        link (c.outside.getChildFile ("Folder"), c.expansions.getChildFile ("LinkedFolder").getChildFile (folder));
        makeEntry (c.outside.getChildFile ("Pack").getChildFile (folder).getChildFile ("EscapedPack" + extension),
                   list.entriesAreFolders);
        link (c.outside.getChildFile ("Pack"), c.expansions.getChildFile ("LinkedPack"));

        vardextest::FolderWatch watch (c.outside);
        ASSERT_TRUE (watch.isWatching());

        auto names = list.list (c);
        names.sort (false);
        EXPECT_EQ (names.joinIntoString (", "), "KeptBackslash, KeptLinked, KeptPlain");
        EXPECT_EQ (watch.touched().joinIntoString (", "), "");
    }
}

// Files at fixed places of the content folder (the settings file, the "Init" preset, a
// pack's tile, a skin's pictures and colours) are not read when they are links leading out.
TEST (ContentFolderLinks, FixedFilesThatLeadOutAreNotRead)
{
    Content c;
    const auto dataFolder = c.dataFolder;
    c.state.setDataFolder (dataFolder);

    const auto outsideSettings = c.outside.getChildFile ("Settings.txt");
    ASSERT_TRUE (outsideSettings.replaceWithText (R"(<Settings SkinName="Escaped"/>)"));
    link (outsideSettings, dataFolder.getChildFile ("Settings.txt"));

    const auto outsidePreset = c.outside.getChildFile ("Init.vardexPreset");
    std::unique_ptr<juce::XmlElement> init (c.state.createXml());
    ASSERT_TRUE (init->writeTo (outsidePreset));
    link (outsidePreset, c.expansions.getChildFile ("Init.vardexPreset"));

    juce::Image picture (juce::Image::ARGB, 8, 8, true);
    juce::PNGImageFormat png;
    auto writePicture = [&] (const juce::File& file)
    {
        juce::MemoryOutputStream out;
        ASSERT_TRUE (png.writeImageToStream (picture, out));
        ASSERT_TRUE (file.getParentDirectory().createDirectory() && file.replaceWithData (out.getData(), out.getDataSize()));
    };
    writePicture (c.outside.getChildFile ("Tile.png"));
    makeEntry (c.expansions.getChildFile ("Main"), true);
    link (c.outside.getChildFile ("Tile.png"), c.expansions.getChildFile ("Main/Main.png"));
    writePicture (c.outside.getChildFile ("Background.png"));
    link (c.outside.getChildFile ("Background.png"), c.expansions.getChildFile ("Main/Skins/Dark/HD/Background/Background.png"));
    ASSERT_TRUE (c.outside.getChildFile ("Skin Settings.txt").replaceWithText ("<SkinSettings/>"));
    link (c.outside.getChildFile ("Skin Settings.txt"), c.expansions.getChildFile ("Main/Skins/Dark/Skin Settings.txt"));

    vardextest::FolderWatch watch (c.outside);
    ASSERT_TRUE (watch.isWatching());

    EXPECT_EQ (c.state.loadSettings(), nullptr);
    EXPECT_FALSE (c.state.loadInitPreset());

    ExpansionContent tiles;
    tiles.setup (&c.state);
    ASSERT_EQ (tiles.getTileImages().size(), 1);
    EXPECT_FALSE (tiles.getTile (0)->getNormalImage().isValid());

    const auto folders = SkinImages::resolve (c.expansions, "Main/Skins/Dark", true);
    EXPECT_EQ (folders.background, c.expansions.getChildFile ("Main/Skins/Dark/HD/Background/Background.png"));
    EXPECT_FALSE (SkinImages::load (folders).background.isValid());
    EXPECT_EQ (SettingsFiles::skinSettingsFile (dataFolder, "Main/Skins/Dark"), juce::File());

    EXPECT_EQ (watch.touched().joinIntoString (", "), "");

    // The same files inside the content folder are read.
    for (auto* name : { "Settings.txt", "Expansions/Init.vardexPreset", "Expansions/Main/Main.png",
                        "Expansions/Main/Skins/Dark/HD/Background/Background.png", "Expansions/Main/Skins/Dark/Skin Settings.txt" })
    {
        const auto file = dataFolder.getChildFile (name);
        const auto target = c.outside.getChildFile (juce::String (name).fromLastOccurrenceOf ("/", false, false)
                                                        .replace ("Main.png", "Tile.png"));
        ASSERT_TRUE (file.deleteFile());
        ASSERT_TRUE (target.copyFileTo (file)) << name;
    }
    auto settings = c.state.loadSettings();
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getStringAttribute ("SkinName"), "Escaped");
    EXPECT_TRUE (c.state.loadInitPreset());
    tiles.refresh (false);
    EXPECT_TRUE (tiles.getTile (0)->getNormalImage().isValid());
    EXPECT_TRUE (SkinImages::load (folders).background.isValid());
    EXPECT_EQ (SettingsFiles::skinSettingsFile (dataFolder, "Main/Skins/Dark"),
               c.expansions.getChildFile ("Main/Skins/Dark/Skin Settings.txt"));
}

namespace
{
const char* const instrumentKey = "ZQXJKW";

/** A content folder the processor uses as its own, with the instrument key in its settings,
    an instrument preset the sample menu lists (it names the factory instrument "Strings"),
    and files that do not parse as what they are named. */
struct PlaceContent : Content
{
    PlaceContent()
    {
        EXPECT_TRUE (dataFolder.getChildFile ("Settings.txt")
                         .replaceWithText ("<Settings InstrumentKey=\"" + juce::String (instrumentKey) + "\"/>"));
        state.setDataFolder (dataFolder);
        instrumentPreset (lead);
        makeEntry (brokenInstrument, false);
        EXPECT_TRUE (brokenPreset.getParentDirectory().createDirectory() && brokenPreset.replaceWithText ("<NotAState/>"));
        instrumentPreset (otherProductPreset);
    }

    static void instrumentPreset (const juce::File& file)
    {
        juce::XmlElement xml ("Instrument");
        xml.setAttribute ("intr", SampleLocation::descrambleText ("Strings", instrumentKey));
        xml.setAttribute ("stno", 0.5);
        xml.setAttribute ("sran", 1.0);
        ASSERT_TRUE (file.getParentDirectory().createDirectory() && xml.writeTo (file));
    }

    static void instrument (const juce::File& folder)
    {
        ASSERT_TRUE (folder.createDirectory());
        for (int zone = 1; zone <= 2; ++zone)
            ASSERT_TRUE (vardextest::writeSampleFile (folder.getChildFile (juce::String (zone) + ".calvetx"), 1, 64, 44100.0));
    }

    SampleSource& source() { return processor.getSampleSource(); }
    bool zonesLoaded() { return source().waitForLoads (10000) && source().zones.size() == 2; }

    /** The content folder's own file written anew (so not through the link the first run
        puts in its place), holding text (anything, when text is empty). */
    bool written (const char* name, const juce::String& text = {})
    {
        const auto file = dataFolder.getChildFile (name);
        return ! file.isSymbolicLink() && file.getSize() > 0 && file.loadFileAsString().contains (text);
    }

    juce::File lead = expansions.getChildFile ("Main/Multisamples/presets/Strings/Lead.multipreset");
    juce::File brokenInstrument = expansions.getChildFile ("Main/Multisamples/presets/Strings/Broken.multipreset");
    juce::File brokenPreset = expansions.getChildFile ("Main/Presets/Cat/Broken.vardexPreset");
    juce::File otherProductPreset = root.getChildFile ("Glowmere3/Presets/ALL/Bells.glowmerePreset");
};

/** A place in the content folder that the first run makes a link leading out, to what fill
    makes outside (or to nothing when there is no fill), and the second run the real thing. */
struct PlaceCase
{
    const char* what;
    const char* place; // below the content folder
    std::function<void (const juce::File&)> fill;
    /** The load or write; true when it read (or wrote) what the place holds. */
    std::function<bool (PlaceContent&)> act;
};

void factoryInstrument (const juce::File& factory)
{
    PlaceContent::instrument (factory.getChildFile ("Multisamples/instruments/Strings"));
}

const PlaceCase places[] = {
    // Instrument folders and their zones: the sample menu's preset names a folder of the
    // factory pack's instruments, which lies behind a link at any of these levels.
    { "instrument folder, the factory pack a link", "Expansions/Factory", factoryInstrument,
      [] (PlaceContent& c) { c.processor.loadInstrumentPreset (c.lead, true); return c.zonesLoaded(); } },
    { "instrument folder, its Multisamples folder a link", "Expansions/Factory/Multisamples",
      [] (const juce::File& at) { PlaceContent::instrument (at.getChildFile ("instruments/Strings")); },
      [] (PlaceContent& c) { c.processor.loadInstrumentPreset (c.lead, true); return c.zonesLoaded(); } },
    { "instrument folder, its instruments folder a link", "Expansions/Factory/Multisamples/instruments",
      [] (const juce::File& at) { PlaceContent::instrument (at.getChildFile ("Strings")); },
      [] (PlaceContent& c) { c.processor.loadInstrumentPreset (c.lead, true); return c.zonesLoaded(); } },
    { "zones, checked from the sound packs' folder", "Expansions/Factory/Multisamples/instruments",
      [] (const juce::File& at) { PlaceContent::instrument (at.getChildFile ("Strings")); },
      [] (PlaceContent& c)
      {
          c.source().loadMultiSample (c.expansions.getChildFile ("Factory/Multisamples/instruments/Strings").getFullPathName(),
                                      {}, c.expansions);
          return c.zonesLoaded();
      } },
    // A restore whose sample or instrument is gone looks in the factory pack.
    { "restore's factory copy of a sample", "Expansions/Factory",
      [] (const juce::File& factory)
      { ASSERT_TRUE (factory.getChildFile ("Samples").createDirectory() && vardextest::writeSampleFile (factory.getChildFile ("Samples/Kick.wav"), 1, 321, 44100.0)); },
      [] (PlaceContent& c)
      {
          c.state.setStringParameter (ParameterIDs::sampLoc, "Gone\\Samples\\Kick.wav");
          c.state.setStringParameter (ParameterIDs::samNa, "Kick");
          c.processor.restoreSample();
          return c.source().waitForLoads (10000) && c.source().sample != nullptr && c.source().length == 321;
      } },
    { "restore's factory copy of an instrument", "Expansions/Factory",
      [] (const juce::File& factory)
      {
          factoryInstrument (factory);
          PlaceContent::instrumentPreset (factory.getChildFile ("Multisamples/presets/Strings/Lead.multipreset"));
      },
      [] (PlaceContent& c)
      {
          c.state.setStringParameter (ParameterIDs::sampLoc, "Gone\\Multisamples\\presets\\Strings\\Lead.multipreset");
          c.state.setStringParameter (ParameterIDs::samNa, "Lead");
          c.processor.restoreSample();
          return c.zonesLoaded();
      } },
    // The finder page loads the factory "Init" preset of the folder it accepts.
    { "finder's Init preset", "Expansions/Factory",
      [] (const juce::File& factory)
      {
          calvet::PluginState other (nullptr);
          std::unique_ptr<juce::XmlElement> init (other.createXml());
          const auto file = factory.getChildFile ("Presets/Halvern Sound/Init.vardexPreset");
          ASSERT_TRUE (file.getParentDirectory().createDirectory() && init->writeTo (file));
      },
      [] (PlaceContent& c)
      {
          c.state.setBankName ("Before"); // the processor starts with the factory's bank
          FindLibraryComponent page;
          page.setPluginState (&c.state);
          const bool accepted = page.locate (c.dataFolder);
          FindLibraryComponent::dataLocationFile (c.state.getApplicationFolder()).deleteFile();
          return accepted && c.state.getBankName() == "Halvern Sound";
      } },
    // The debug files: written when a preset cannot be read, never through a link in their
    // place, whether it leads to a file outside or to nothing.
    { "preset debug file, a link to nothing", "Preset Debug.txt", nullptr,
      [] (PlaceContent& c) { return ! c.state.loadPresetFile (c.brokenPreset) && c.written ("Preset Debug.txt", "NotAState"); } },
    { "preset debug file, a link to a file", "Preset Debug.txt",
      [] (const juce::File& at) { ASSERT_TRUE (at.replaceWithText ("the user's")); },
      [] (PlaceContent& c) { return ! c.state.loadPresetFile (c.brokenPreset) && c.written ("Preset Debug.txt", "NotAState"); } },
    { "instrument preset debug file", "Glowmere 2 Preset Debug.txt", nullptr,
      [] (PlaceContent& c)
      {
          c.processor.loadInstrumentPreset (c.brokenInstrument, true);
          return c.written ("Glowmere 2 Preset Debug.txt");
      } },
    { "other product's settings debug file", "Glowmere 2 Settings Debug.txt", nullptr,
      [] (PlaceContent& c)
      {
          // No settings of the other product, so the debug file is written.
          const auto application = c.state.getApplicationFolder();
          application.getChildFile ("Glowmere2").deleteRecursively();
          application.getChildFile ("Glowmere2 Data Location.txt").deleteFile();
          c.processor.loadInstrumentPreset (c.otherProductPreset, false);
          c.source().waitForLoads (10000);
          return c.written ("Glowmere 2 Settings Debug.txt");
      } },
    // The settings page's save.
    { "settings file, written", "Settings.txt", nullptr,
      [] (PlaceContent& c)
      {
          juce::XmlElement settings ("Settings");
          settings.setAttribute ("SkinName", "Saved");
          c.state.saveSettings (settings);
          return c.written ("Settings.txt", "Saved");
      } },
};
} // namespace

// Files and folders at fixed places of the content folder (an instrument's folder and zones,
// a restore's factory copies, the finder's "Init" preset, the debug and settings files) are
// checked from the sound packs' folder, or the content folder for its own files: a link there
// that leads out, or nowhere, is neither read nor written through and stays as it is.
TEST (ContentFolderLinks, FixedPlacesThatLeadOutAreNeitherReadNorWritten)
{
    for (const auto& row : places)
        for (const bool leadsOut : { true, false })
        {
            SCOPED_TRACE (juce::String (row.what) + (leadsOut ? ", leading out" : ", inside"));
            PlaceContent c;
            const auto place = c.dataFolder.getChildFile (row.place);
            ASSERT_TRUE (place.deleteRecursively());
            if (leadsOut)
            {
                const auto target = c.outside.getChildFile ("Target");
                if (row.fill)
                    row.fill (target);
                link (target, place);
            }
            else if (row.fill)
            {
                row.fill (place);
            }

            vardextest::FolderWatch watch (c.outside);
            ASSERT_TRUE (watch.isWatching());

            EXPECT_EQ (row.act (c), ! leadsOut);
            EXPECT_EQ (watch.touched().joinIntoString (", "), "");
            EXPECT_EQ (place.isSymbolicLink(), leadsOut);
            EXPECT_TRUE (c.source().waitForLoads (10000));
        }
}

// A drop copies into the current pack, never through a pack folder that leads out.
TEST (ContentFolderLinks, DropsAreNotCopiedThroughAFolderThatLeadsOut)
{
    Content c;
    const auto dropped = c.root.getChildFile ("Downloads/room.wav");
    makeEntry (dropped, false);
    const auto pack = c.expansions.getChildFile ("Main");
    link (c.outside, pack.getChildFile ("Impulse Responses"));
    link (c.outside, pack.getChildFile ("Samples"));

    vardextest::FolderWatch watch (c.outside);
    EXPECT_FALSE (ImpulseResponseLibrary::copyIntoFolder (c.expansions, dropped, pack.getChildFile ("Impulse Responses")));
    EXPECT_EQ (SampleDrop::samplesFolderFor (c.expansions, pack), juce::File());
    EXPECT_EQ (watch.touched().joinIntoString (", "), "");

    ASSERT_TRUE (pack.getChildFile ("Impulse Responses").deleteFile() && pack.getChildFile ("Samples").deleteFile());
    EXPECT_TRUE (ImpulseResponseLibrary::copyIntoFolder (c.expansions, dropped, pack.getChildFile ("Impulse Responses")));
    EXPECT_EQ (SampleDrop::samplesFolderFor (c.expansions, pack), pack.getChildFile ("Samples"));
}
} // namespace ContentFolderLinksTests
