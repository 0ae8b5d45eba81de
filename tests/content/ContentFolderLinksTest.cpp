// Every list the plug-in makes of the content folder offers only what lies inside it: an
// entry, a pack's folder or a whole pack that is a symbolic link leading out is never
// offered, listed, opened or written, while a link to another place inside the content
// folder, and a pack whose name holds a "\", are content like any other.
#include "content/SampleLocation.h"
#include "content/library/ExpansionContent.h"
#include "content/library/PresetBrowser.h"
#include "content/library/SettingsComponent.h"
#include "content/library/SettingsFiles.h"
#include "content/library/WavetableMenu.h"
#include "core/VardexAudioProcessor.h"
#include "gui/effects/ImpulseResponseLibrary.h"
#include "gui/frame/MenuRunner.h"
#include "gui/frame/SampleMenu.h"
#include "gui/frame/SkinImages.h"
#include "gui/synth/BottomTabbedScreen.h"
#include "gui/synth/SampleDrop.h"
#include "gui/synth/StepSequencerUI.h"
#include "gui/synth/WaveDisplaySelector.h"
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
