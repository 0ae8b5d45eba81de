/*
 * Lays out real files and folders under a temporary home and checks which data folder a
 * PluginState settles on and what it reads from there. The fixture redirects HOME before it asks
 * for the application-data folder, and each test builds on that folder. setProductName searches
 * the disk at once, so a layout has to be complete before that call if the search is to see it.
 * Later tests cover the name lists filled from a folder, saving and loading the settings, and
 * files that must neither block nor crash the reader.
 */
#include <gtest/gtest.h>
#include "core/PluginState.h"
#include "core/InputLimits.h"
#include "support/HostileFiles.h"
#include "support/TestEnvironment.h"
#include <cstdlib>

namespace ContentFoldersTests
{

using calvet::PluginState;

/** Points HOME (and so the application-data folder) at a fresh folder for one test. */
struct ContentFolders : ::testing::Test
{
    juce::File home = vardextest::makeTemporaryFolder ("home");
    // Read while the members are initialised, before the constructor body overwrites HOME.
    juce::String previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    // Filled in the constructor body, since its path depends on the new HOME.
    juce::File appFolder;

    ContentFolders()
    {
        // This has to come before the special location is looked up, or the tests would write into
        // the real user's application data. The last argument lets setenv replace an existing
        // value.
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        appFolder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("CalvetVST");
        appFolder.createDirectory();
    }

    // HOME belongs to the whole process, so tests that run later would otherwise inherit this
    // temporary folder.
    ~ContentFolders() override { setenv ("HOME", previousHome.toRawUTF8(), 1); }

    void writeRedirection (const juce::String& text)
    {
        appFolder.getChildFile ("Vardex Data Location.txt").replaceWithText (text);
    }

    // Building the text through XmlElement escapes any special characters in the path. The tag is
    // a parameter so that a test can write a root the reader should refuse.
    static juce::String redirectionTo (const juce::File& folder, const juce::String& tag = "Data")
    {
        juce::XmlElement xml (tag);
        xml.setAttribute ("Location", folder.getFullPathName());
        return xml.toString();
    }
};

TEST_F (ContentFolders, TheApplicationFolderLivesInTheUsersApplicationData)
{
    PluginState state (nullptr);
    EXPECT_EQ (state.getApplicationFolder(), home.getChildFile (".config").getChildFile ("CalvetVST"));
    // Until a product name is set, the data folder is the application folder itself.
    EXPECT_EQ (state.getDataFolder(), state.getApplicationFolder());
}

TEST_F (ContentFolders, DataFolderDiscovery)
{
    const auto defaultFolder = appFolder.getChildFile ("Vardex");
    const auto elsewhere = home.getChildFile ("Elsewhere");
    // A path that does exist, so its refusal below can only be due to its being a file and not a
    // folder.
    const auto aFile = home.getChildFile ("a file.txt");
    ASSERT_TRUE (elsewhere.createDirectory());
    aFile.replaceWithText ("x");

    struct Case
    {
        const char* name;
        bool settingsAtDefault;
        juce::String redirection; // empty: no redirection file
        juce::File expectedFolder;
        // When nothing usable is found the state still reports the default folder, and only this
        // flag tells that case from a real find.
        bool expectedMissing;
    };

    // The unparsable row leaves out the quote that should close the path. The relative row names a
    // folder that does exist under the home folder, yet it is refused because the location is not
    // a full path.
    const Case cases[] = {
        { "settings at the default place win over a redirection", true, redirectionTo (elsewhere), defaultFolder, false },
        { "a redirection to an existing folder needs no settings there", false, redirectionTo (elsewhere), elsewhere, false },
        { "the root tag is compared without regard to case", false, redirectionTo (elsewhere, "data"), elsewhere, false },
        { "a redirection to a file is refused", false, redirectionTo (aFile), defaultFolder, true },
        { "a redirection to a missing folder is refused", false, redirectionTo (home.getChildFile ("gone")), defaultFolder, true },
        { "another root tag is refused", false, redirectionTo (elsewhere, "Location"), defaultFolder, true },
        { "an unparsable redirection is refused", false, "<Data Location=\"" + elsewhere.getFullPathName() + "></Data>", defaultFolder, true },
        { "an empty location is refused", false, "<Data Location=\"\"/>", defaultFolder, true },
        { "a relative location is refused", false, "<Data Location=\"Elsewhere\"/>", defaultFolder, true },
        { "nothing at all", false, {}, defaultFolder, true },
    };

    for (auto& c : cases)
    {
        // All cases share these paths, so a "Settings.txt" left from an earlier case would win
        // over the redirection being tested.
        defaultFolder.deleteRecursively();
        appFolder.getChildFile ("Vardex Data Location.txt").deleteFile();
        if (c.settingsAtDefault)
            defaultFolder.getChildFile ("Settings.txt").create();
        if (c.redirection.isNotEmpty())
            writeRedirection (c.redirection);

        // Made after the files are in place, because setProductName does the search and nothing
        // repeats it afterwards.
        PluginState state (nullptr);
        state.setProductName ("Vardex");
        EXPECT_EQ (state.getDataFolder(), c.expectedFolder) << c.name;
        EXPECT_EQ (state.isDataFolderMissing(), c.expectedMissing) << c.name;
        EXPECT_EQ (state.getProductName(), "Vardex");
    }
}

// The settings at the default place win over a located folder, unless the finder page would cover
// the editor for the default folder (no sound packs, or no skin in them) and the located folder
// holds the settings, the packs and a skin: the folder chosen on the finder page is found again
// by every new instance. Each folder is judged by the skin its own settings name.
TEST_F (ContentFolders, ADefaultFolderTheFinderPageWouldCoverGivesWayToAWholeLocatedFolder)
{
    const auto defaultFolder = appFolder.getChildFile ("Vardex");
    const auto located = home.getChildFile ("Located");
    const auto outside = home.getChildFile ("Outside");

    enum class Kind
    {
        whole,             // settings, a pack and the factory skin
        wholeByOwnSkin,    // a skin only where its settings name it (no fallback would find it)
        noExpansions,      // settings, no "Expansions" folder
        emptyExpansions,   // settings, an "Expansions" folder holding no pack
        noSkin,            // settings and a pack without a skin
        noSettings,        // a pack and the factory skin, no "Settings.txt"
        settingsLinkedOut, // its skin named only by a "Settings.txt" that is a link leading out
        missing,           // the location file names a folder that is not there
        noLocationFile     // no "Vardex Data Location.txt" at all
    };

    // Builds one folder of the given kind from nothing. A failed ASSERT leaves only this lambda
    // and the case runs on, so the trace set in the loop is what names the case in the report.
    const auto make = [&] (const juce::File& folder, Kind kind)
    {
        const auto expansions = folder.getChildFile ("Expansions");
        const auto settings = folder.getChildFile ("Settings.txt");
        // The stored path uses backslashes while the folders below are made with slashes, so the
        // reader has to treat both as separators to find "Mine/Looks/Night".
        const juce::String ownSkinSettings ("<Settings SkinName=\"Night\" SkinPath=\"Mine\\Looks\\Night\"/>");
        ASSERT_TRUE (folder.createDirectory());
        switch (kind)
        {
            case Kind::whole:
                ASSERT_TRUE (settings.replaceWithText ("<Settings SkinName=\"01 Light\" SkinPath=\"Factory\\Skins\\01 Light\"/>"));
                ASSERT_TRUE (expansions.getChildFile ("Factory/Skins/01 Light/HD").createDirectory());
                break;
            case Kind::wholeByOwnSkin:
                ASSERT_TRUE (settings.replaceWithText (ownSkinSettings));
                ASSERT_TRUE (expansions.getChildFile ("Mine/Looks/Night/HD").createDirectory());
                break;
            case Kind::noExpansions:
                // An empty file is enough for the settings to count as present, but it names no
                // skin.
                ASSERT_TRUE (settings.create());
                break;
            case Kind::emptyExpansions:
                ASSERT_TRUE (settings.create());
                ASSERT_TRUE (expansions.createDirectory());
                break;
            case Kind::noSkin:
                ASSERT_TRUE (settings.create());
                // The pack exists but has only a presets folder, so packs are found and a skin is
                // not.
                ASSERT_TRUE (expansions.getChildFile ("Factory/Presets").createDirectory());
                break;
            case Kind::noSettings:
                ASSERT_TRUE (expansions.getChildFile ("Factory/Skins/01 Light/HD").createDirectory());
                break;
            case Kind::settingsLinkedOut:
                ASSERT_TRUE (outside.createDirectory() && outside.getChildFile ("Settings.txt").replaceWithText (ownSkinSettings));
                // Puts the link at the folder's own "Settings.txt", pointing to the file in the
                // outside folder; true replaces whatever is already there.
                ASSERT_TRUE (outside.getChildFile ("Settings.txt").createSymbolicLink (settings, true));
                // The skin itself really is inside the folder, so only the link in the settings'
                // path can make the result differ from wholeByOwnSkin.
                ASSERT_TRUE (expansions.getChildFile ("Mine/Looks/Night/HD").createDirectory());
                break;
            // The folder was already created above. The loop deletes it again for missing; for
            // noLocationFile it stays empty and simply no location file names it.
            case Kind::missing:
            case Kind::noLocationFile:
                break;
        }
    };

    struct Case
    {
        const char* name;
        Kind atDefault, atLocated;
        bool expectLocated;
    };
    // The located folder is expected only when both halves hold: the default lacks packs or a
    // usable skin, and the located one has settings, packs and a skin. With noSkin at the default,
    // wholeByOwnSkin wins, but settingsLinkedOut does not, because its skin name comes through a
    // link. If both fall short, the default stays.
    const Case cases[] = {
        { "whole default, whole located", Kind::whole, Kind::whole, false },
        { "whole default, located without a skin", Kind::whole, Kind::noSkin, false },
        { "whole default, located folder gone", Kind::whole, Kind::missing, false },
        { "whole default, no location file", Kind::whole, Kind::noLocationFile, false },
        { "default whole by its own skin, whole located", Kind::wholeByOwnSkin, Kind::whole, false },

        { "no packs at the default, whole located", Kind::noExpansions, Kind::whole, true },
        { "no packs at the default, located whole by its own skin", Kind::noExpansions, Kind::wholeByOwnSkin, true },
        { "no packs at the default, located without a skin", Kind::noExpansions, Kind::noSkin, false },
        { "no packs at the default, located holding no pack", Kind::noExpansions, Kind::emptyExpansions, false },
        { "no packs at the default, located without packs", Kind::noExpansions, Kind::noExpansions, false },
        { "no packs at the default, located without settings", Kind::noExpansions, Kind::noSettings, false },
        { "no packs at the default, located folder gone", Kind::noExpansions, Kind::missing, false },
        { "no packs at the default, no location file", Kind::noExpansions, Kind::noLocationFile, false },

        { "no skin at the default, whole located", Kind::noSkin, Kind::whole, true },
        { "no skin at the default, located whole by its own skin", Kind::noSkin, Kind::wholeByOwnSkin, true },
        { "no skin at the default, located without a skin", Kind::noSkin, Kind::noSkin, false },
        { "no skin at the default, located skin named through a link", Kind::noSkin, Kind::settingsLinkedOut, false },
        { "no skin at the default, located folder gone", Kind::noSkin, Kind::missing, false },
        { "no skin at the default, no location file", Kind::noSkin, Kind::noLocationFile, false },
        { "default skin named through a link, whole located", Kind::settingsLinkedOut, Kind::whole, true },

        { "an empty \"Expansions\" at the default, whole located", Kind::emptyExpansions, Kind::whole, true },
        { "an empty \"Expansions\" at the default, located without a skin", Kind::emptyExpansions, Kind::noSkin, false },
        { "an empty \"Expansions\" at the default, located folder gone", Kind::emptyExpansions, Kind::missing, false },
        { "an empty \"Expansions\" at the default, no location file", Kind::emptyExpansions, Kind::noLocationFile, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The outside folder goes too, as it holds the target of the link that settingsLinkedOut
        // makes.
        for (auto folder : { defaultFolder, located, outside })
            folder.deleteRecursively();
        appFolder.getChildFile ("Vardex Data Location.txt").deleteFile();
        make (defaultFolder, c.atDefault);
        make (located, c.atLocated);
        if (c.atLocated == Kind::missing)
            located.deleteRecursively();
        // Also written for Kind::missing, after the folder is deleted, so that the location file
        // names a folder that is gone.
        if (c.atLocated != Kind::noLocationFile)
            writeRedirection (redirectionTo (located));

        PluginState state (nullptr);
        state.setProductName ("Vardex");
        EXPECT_EQ (state.getDataFolder(), c.expectLocated ? located : defaultFolder);
        // Every default kind used in the table has a "Settings.txt", if only an empty one or a
        // link, so the folder counts as present even where the finder page would cover the editor.
        EXPECT_FALSE (state.isDataFolderMissing());
    }
}

TEST_F (ContentFolders, OtherProductsAreFoundWithSettingsXmlToo)
{
    PluginState state (nullptr);
    const auto other = appFolder.getChildFile ("Glowmere");
    // create() makes the missing parent folder as well, so this line sets up the whole product
    // folder.
    other.getChildFile ("Settings.xml").create();

    EXPECT_EQ (state.findDataFolderOf ("Glowmere"), other);
    // An unknown product gives an empty File, not the path where its folder would be.
    EXPECT_EQ (state.findDataFolderOf ("Nothing"), juce::File());

    // The product's own discovery only accepts "Settings.txt".
    state.setProductName ("Glowmere");
    EXPECT_TRUE (state.isDataFolderMissing());
}

TEST_F (ContentFolders, WaveAndWavetableNamesComeFromTheFolderListing)
{
    const auto expansions = appFolder.getChildFile ("Vardex").getChildFile ("Expansions");
    // Wavetables are folders ending in ".wt", while waves are single ".wav" files; the two lists
    // are filled from the same place by different patterns.
    expansions.getChildFile ("Basic Analog.wt").createDirectory();
    expansions.getChildFile ("Digital.wt").createDirectory();
    expansions.getChildFile ("CLEAN-SINE.wav").create();
    expansions.getChildFile ("Notes.txt").create();
    expansions.getChildFile ("Sub").getChildFile ("Deep.wav").create(); // not searched

    PluginState state (nullptr);
    state.setWavetableFolder (expansions, "*.wt");
    state.setWaveFolder (expansions, "*.wav");

    // The order of a folder listing is not fixed, so the names are sorted before they are
    // compared. The wave list has one entry and needs no sorting.
    auto sorted = [] (juce::StringArray names) { names.sort (false); return names; };
    EXPECT_EQ (sorted (state.getWavetableNames()), juce::StringArray ({ "Basic Analog", "Digital" }));
    EXPECT_EQ (state.getWaveNames(), juce::StringArray ({ "CLEAN-SINE" }));
    EXPECT_EQ (state.getWaveFolder(), expansions);

    // The same file is listed a second time, so one name becomes two: repeats are kept.
    state.setWaveFolder (expansions, "*.wav"); // appends
    EXPECT_EQ (state.getWaveNames().size(), 2);

    // A missing folder adds nothing and does not clear the names already collected.
    state.setWaveFolder (expansions.getChildFile ("missing"), "*.wav");
    EXPECT_EQ (state.getWaveNames().size(), 2);
}

TEST_F (ContentFolders, SettingsFileRoundTrip)
{
    const auto data = appFolder.getChildFile ("Vardex");
    PluginState state (nullptr);
    // Set while the folder does not exist yet. The state keeps the default path all the same,
    // which is why saving works further down once the folder has been created.
    state.setProductName ("Vardex");

    // No data folder yet: nothing to read.
    EXPECT_EQ (state.loadSettings(), nullptr);

    ASSERT_TRUE (data.createDirectory());
    EXPECT_EQ (state.loadSettings(), nullptr); // no file

    juce::XmlElement settings ("Settings");
    settings.setAttribute ("SkinName", "Dark Skin");
    settings.setAttribute ("SkinPath", "FACTORY/Skins/Dark Skin/HD");
    settings.setAttribute ("Rainbow", 1);
    settings.setAttribute ("DisableTooltips", 0);
    settings.setAttribute ("DisableAnimations", 1);
    state.saveSettings (settings);

    const auto file = data.getChildFile ("Settings.txt");
    const auto text = file.loadFileAsString();
    // The file has to start with the XML declaration, ended by a carriage return and a line feed.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;

    auto loaded = state.loadSettings();
    ASSERT_NE (loaded, nullptr);
    // With false the order of the attributes counts too, so the file must keep the order in which
    // they were set.
    EXPECT_TRUE (loaded->isEquivalentTo (&settings, false));
    // Loading also takes over the skin name as a side effect; nothing else in this test sets it.
    EXPECT_EQ (state.getSkinName(), "Dark Skin");

    // Saving again replaces the file rather than appending to it.
    settings.setAttribute ("Rainbow", 0);
    state.saveSettings (settings);
    // The fallback of -1 keeps a lost attribute from passing for the saved 0.
    EXPECT_EQ (state.loadSettings()->getIntAttribute ("Rainbow", -1), 0);
    // The first and last places of the opening tag are the same only if it occurs once.
    EXPECT_EQ (file.loadFileAsString().indexOf ("<Settings"), file.loadFileAsString().lastIndexOf ("<Settings"));

    // Without "SkinName" the element still comes back and the skin name stays.
    file.replaceWithText ("<Settings Rainbow=\"1\"/>");
    EXPECT_NE (state.loadSettings(), nullptr);
    EXPECT_EQ (state.getSkinName(), "Dark Skin");

    // The quote after x is not closed, so the text does not parse and loading gives null instead
    // of a partly read element.
    file.replaceWithText ("<Settings SkinName=\"x></Settings>");
    EXPECT_EQ (state.loadSettings(), nullptr);
}

TEST_F (ContentFolders, RedirectionAndSettingsFilesThatAreNoPlainSmallDocumentsAreIgnored)
{
    const auto defaultFolder = appFolder.getChildFile ("Vardex");
    const auto redirection = appFolder.getChildFile ("Vardex Data Location.txt");
    const auto elsewhere = home.getChildFile ("Elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    // 60000 opening tags without a closing one: a parser that calls itself for each level would go
    // that deep before it noticed the error.
    const auto nestedDocument = "<Data Location=\"" + elsewhere.getFullPathName() + "\">"
                                + juce::String::repeatedString ("<x>", 60000) + "</Data>";

    // Each would crash (nesting), hang (a named pipe) or exhaust memory (an endless device,
    // a huge file) at plug-in creation; each is a redirection that cannot be read.
    using Make = std::function<bool (const juce::File&)>;
    // The huge file is one byte over the limit, the smallest size that has to be refused. The cast
    // comes before the addition so that the sum is made in 64 bits.
    const std::pair<const char*, Make> kinds[] = {
        { "nested", [&] (const juce::File& f) { return f.replaceWithText (nestedDocument); } },
        { "named pipe", [] (const juce::File& f) { return vardextest::makeNamedPipe (f); } },
        { "link to /dev/zero", [] (const juce::File& f) { return vardextest::makeEndlessDeviceLink (f); } },
        { "huge", [] (const juce::File& f) { return vardextest::makeSparseFile (f, (juce::int64) calvet::inputlimits::maxSettingsFileBytes + 1); } },
    };

    for (const auto& [name, make] : kinds)
    {
        // Settings at the default place would win over the redirection, so the folder must be gone
        // for the redirection to matter.
        defaultFolder.deleteRecursively();
        redirection.deleteFile();
        ASSERT_TRUE (make (redirection)) << name;
        PluginState state (nullptr);
        // The state lives outside the lambda so that its result can be checked once the call has
        // returned in time.
        ASSERT_TRUE (vardextest::finishesWithin (std::chrono::seconds (10), { redirection },
                                                 [&] { state.setProductName ("Vardex"); }))
            << name;
        EXPECT_TRUE (state.isDataFolderMissing()) << name;
        EXPECT_EQ (state.getDataFolder(), defaultFolder) << name;
        // Removed so that the two states below depend on "Settings.txt" alone.
        redirection.deleteFile();

        // The same kinds of "Settings.txt" read as no settings (the callers' defaults apply).
        const auto settings = defaultFolder.getChildFile ("Settings.txt");
        defaultFolder.createDirectory();
        ASSERT_TRUE (make (settings)) << name;
        PluginState withSettings (nullptr);
        // Sets the folder directly, without a search, so the time limit below covers loadSettings
        // and nothing else.
        withSettings.setDataFolder (defaultFolder);
        std::unique_ptr<juce::XmlElement> read;
        ASSERT_TRUE (vardextest::finishesWithin (std::chrono::seconds (10), { settings },
                                                 [&] { read = withSettings.loadSettings(); }))
            << name;
        EXPECT_EQ (read, nullptr) << name;

        // Nor do they hold up the start, which reads the skin they name.
        PluginState started (nullptr);
        ASSERT_TRUE (vardextest::finishesWithin (std::chrono::seconds (10), { settings },
                                                 [&] { started.setProductName ("Vardex"); }))
            << name;
        // An unreadable "Settings.txt" still marks the default folder as the one to use; only its
        // contents are ignored.
        EXPECT_EQ (started.getDataFolder(), defaultFolder) << name;
    }
}

} // namespace ContentFoldersTests
