#include "content/SampleLocation.h"
#include "support/TestEnvironment.h"
#include <gtest/gtest.h>

using namespace SampleLocation;

TEST (SampleLocation, ScramblingIsItsOwnInverse)
{
    for (auto* name : { "Grand Piano", "a", "", "Strings ensemble with a long folder name", "Chør" })
    {
        const auto text = juce::String::fromUTF8 (name);
        const auto scrambled = descrambleText (text, "KEYABC");
        if (text.isNotEmpty())
        {
            EXPECT_NE (scrambled, text);
        }
        EXPECT_EQ (descrambleText (scrambled, "KEYABC"), text);
    }

    // Each byte is XORed with the key byte at its position, the key repeating.
    EXPECT_EQ (descrambleText ("abcdefgh", "ABCDEF"), "      &*");
    EXPECT_EQ (descrambleText ("text", ""), "text");
}

TEST (SampleLocation, PathsFromFilesStayInsideTheirBase)
{
    const auto base = vardextest::makeTemporaryFolder ("base").getChildFile ("Expansions");
    struct Case { const char* path; const char* expected; };
    const Case cases[] = {
        { "Factory\\Samples\\Kick.wav", "Factory/Samples/Kick.wav" },
        { "Factory/Samples/Kick.wav", "Factory/Samples/Kick.wav" },
        { "Pack\\\\Samples\\.\\Snare.wav", "Pack/Samples/Snare.wav" },
        { "", "" },
        { "..\\..\\secret.wav", nullptr },
        { "Factory\\..\\..\\secret.wav", nullptr },
        { "/etc/passwd", nullptr },
        { "\\\\server\\share\\x.wav", nullptr },
        { "C:\\Users\\x.wav", nullptr },
    };

    for (const auto& c : cases)
    {
        const auto resolved = resolveInside (base, c.path);
        if (c.expected == nullptr)
            EXPECT_EQ (resolved, juce::File()) << c.path;
        else
            EXPECT_EQ (resolved, juce::String (c.expected).isEmpty() ? base : base.getChildFile (c.expected)) << c.path;
    }

    EXPECT_EQ (resolveInside (juce::File(), "Factory"), juce::File());
}

TEST (SampleLocation, StoredLocationsOnlyForFilesInsideTheBase)
{
    const auto root = vardextest::makeTemporaryFolder ("locations");
    const auto base = root.getChildFile ("Expansions");
    EXPECT_EQ (relativeLocation (base, base.getChildFile ("Factory/Samples/Kick.wav")), "Factory\\Samples\\Kick.wav");
    EXPECT_EQ (relativeLocation (base, root.getChildFile ("ExpansionsOther/Kick.wav")), "");
    EXPECT_EQ (relativeLocation (base, root.getChildFile ("Kick.wav")), "");
    EXPECT_EQ (relativeLocation (base, base), "");
}

TEST (SampleLocation, FindsWavetablesOfEveryPack)
{
    const auto expansions = vardextest::makeTemporaryFolder ("wavetables");
    for (auto* folder : { "Factory/Wavetables/Basic.wt", "Factory/Wavetables/Vocal/Ah.wt", "Factory/Wavetables/Vocal/Oh.wt",
                          "Factory/Wavetables/Vocal/Notes", "Factory/Wavetables/Empty", "Pads/Wavetables/Air.wt",
                          "Pads/Presets", "NoTables/Samples" })
        ASSERT_TRUE (expansions.getChildFile (folder).createDirectory());
    expansions.getChildFile ("Factory/Wavetables/Loose.wt").deleteRecursively();
    expansions.getChildFile ("Factory/Wavetables/file.wt").replaceWithText ("not a folder");

    auto list = findExpansionWavetables (expansions);
    juce::StringArray names;
    for (auto& file : *list)
        names.add (file.getRelativePathFrom (expansions));
    names.sort (false);
    EXPECT_EQ (names.joinIntoString (","), "Factory/Wavetables/Basic.wt,Factory/Wavetables/Vocal/Ah.wt,"
                                           "Factory/Wavetables/Vocal/Oh.wt,Pads/Wavetables/Air.wt");

    juce::Array<juce::File> folders { juce::File ("/kept") };
    listSubFolders (expansions.getChildFile ("missing"), folders);
    EXPECT_EQ (folders.size(), 1);
    listSubFolders (expansions, folders);
    EXPECT_EQ (folders.size(), 3);
}

// The wavetable list (which the wavetable menu and the step buttons go through) is in natural
// order of the names, case ignored, as the impulse-response menu is: never in the order the
// folders were made or the file system lists them.
TEST (SampleLocation, WavetablesAreListedInNaturalOrderOfTheirNames)
{
    const auto expansions = vardextest::makeTemporaryFolder ("wavetableOrder");
    // Made in an order that is neither sorted nor sorted backwards.
    for (auto* folder : { "mine/Wavetables/Pulse.wt", "Factory/Wavetables/Harmonic Series.wt",
                          "Factory/Wavetables/Sync Sweep.wt", "Factory/Wavetables/Vocal/Wave 10.wt",
                          "Factory/Wavetables/bit Reduced.wt", "Factory/Wavetables/Vocal/wave 9.wt",
                          "Factory/Wavetables/Vocal/Ah.wt", "Factory/Wavetables/Analog.wt", "Bass 2/Wavetables/Growl.wt",
                          "Bass 10/Wavetables/Reese.wt" })
        ASSERT_TRUE (expansions.getChildFile (folder).createDirectory());

    const auto list = findExpansionWavetables (expansions);
    juce::StringArray names;
    for (const auto& file : *list)
        names.add (file.getRelativePathFrom (expansions).replaceCharacter ('\\', '/'));
    EXPECT_EQ (names.joinIntoString (","),
               "Bass 2/Wavetables/Growl.wt,Bass 10/Wavetables/Reese.wt,"
               "Factory/Wavetables/Analog.wt,Factory/Wavetables/bit Reduced.wt,Factory/Wavetables/Harmonic Series.wt,"
               "Factory/Wavetables/Sync Sweep.wt,Factory/Wavetables/Vocal/Ah.wt,Factory/Wavetables/Vocal/wave 9.wt,"
               "Factory/Wavetables/Vocal/Wave 10.wt,mine/Wavetables/Pulse.wt");
}

namespace
{
/** An "Expansions" base holding links: "Escape" to a folder outside, "Alias" to its own
    "Factory", "Dangling" to nothing, and "Factory/Samples/link.wav" to a file outside.
    Empty when the links cannot be made. */
juce::File makeLinkedBase (const juce::String& name)
{
    const auto root = vardextest::makeTemporaryFolder (name);
    const auto base = root.getChildFile ("Expansions");
    const auto outside = root.getChildFile ("Outside");
    const bool made = base.getChildFile ("Factory/Samples").createDirectory()
                      && outside.createDirectory()
                      && outside.getChildFile ("secret.wav").replaceWithText ("x")
                      && outside.createSymbolicLink (base.getChildFile ("Escape"), true)
                      && base.getChildFile ("Factory").createSymbolicLink (base.getChildFile ("Alias"), true)
                      && root.getChildFile ("Nowhere").createSymbolicLink (base.getChildFile ("Dangling"), true)
                      && outside.getChildFile ("secret.wav").createSymbolicLink (base.getChildFile ("Factory/Samples/link.wav"), true);
    return made ? base : juce::File();
}
} // namespace

// A folder name or path from a state, preset or settings file must not lead out of its
// base through a symbolic link that sits inside the base.
TEST (SampleLocation, LinksLeadingOutOfTheBaseAreRefused)
{
    const auto base = makeLinkedBase ("links");
    ASSERT_NE (base, juce::File());

    struct Case { const char* path; bool allowed; };
    const Case cases[] = {
        { "Escape", false },
        { "Escape\\secret.wav", false },
        { "Escape/missing/deeper.wav", false },
        { "Factory/Samples/link.wav", false },
        { "Dangling", false },
        { "Dangling/new.wav", false },
        { "Alias/Samples", true },          // a link that stays inside is fine
        { "Factory/Samples/new.wav", true }, // not there yet
    };
    for (const auto& c : cases)
        EXPECT_EQ (SampleLocation::resolveInside (base, c.path) != juce::File(), c.allowed) << c.path;
}

// A path of ten thousand levels is resolved as quickly as its length allows, and the links
// near its start are still found: the check walks down only through the levels that exist.
TEST (SampleLocation, DeepPathsAreCheckedForLinksWithinTheDeadline)
{
    const auto base = makeLinkedBase ("deep-links");
    ASSERT_NE (base, juce::File());

    const auto levels = [] (const char* level) { return juce::String::repeatedString (level, 10000); };
    struct Case { juce::String path; bool allowed; };
    const Case cases[] = {
        { levels ("a\\") + "Kick.wav", true },
        { levels ("a/") + "Kick.wav", true },
        { "Factory\\Samples\\" + levels ("a\\") + "Kick.wav", true },
        { "Alias\\Samples\\" + levels ("a\\") + "Kick.wav", true },
        { levels (".\\") + "Kick.wav", true },
        { levels ("a\\") + "..\\Kick.wav", false },
        { levels ("..\\") + "Kick.wav", false },
        { "Escape\\" + levels ("a\\") + "Kick.wav", false },
        { "Dangling\\" + levels ("a\\") + "Kick.wav", false },
        { "Factory\\Samples\\link.wav\\" + levels ("a\\"), false },
    };

    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (const auto& c : cases)
        EXPECT_EQ (SampleLocation::resolveInside (base, c.path) != juce::File(), c.allowed) << c.path.substring (0, 60);
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    EXPECT_LT (seconds, 10.0);
}

TEST (SampleLocation, PackFolderIsOnePlainExistingChild)
{
    const auto root = vardextest::makeTemporaryFolder ("packs");
    const auto expansions = root.getChildFile ("Expansions");
    for (auto* folder : { "Factory", "Pads", "Two Words", "Pads/Inner" })
        ASSERT_TRUE (expansions.getChildFile (folder).createDirectory());
    ASSERT_TRUE (expansions.getChildFile ("file.txt").replaceWithText ("x"));
    ASSERT_TRUE (root.getChildFile ("Outside").createDirectory());
    ASSERT_TRUE (root.getChildFile ("Outside").createSymbolicLink (expansions.getChildFile ("Linked"), true));

    const auto factory = expansions.getChildFile ("Factory");
    struct Case { const char* name; const char* expected; };
    const Case cases[] = {
        { "Pads", "Pads" },
        { "Two Words", "Two Words" },
        { "Factory", "Factory" },
        { "", "Factory" },
        { ".", "Factory" },
        { "..", "Factory" },
        { "../Outside", "Factory" },
        { "..\\Outside", "Factory" },
        { "Pads/Inner", "Factory" },
        { "Pads\\Inner", "Factory" },
        { "/etc", "Factory" },
        { "\\\\server\\share", "Factory" },
        { "C:\\Windows", "Factory" },
        { "C:", "Factory" },
        { "Missing", "Factory" },
        { "file.txt", "Factory" },
        { "Linked", "Factory" },
        { "pads", "Factory" }, // names are case-sensitive here
    };
    for (const auto& c : cases)
        EXPECT_EQ (SampleLocation::resolvePackFolder (expansions, c.name), expansions.getChildFile (c.expected)) << c.name;

    EXPECT_EQ (SampleLocation::resolvePackFolder (expansions, "Pads"), expansions.getChildFile ("Pads"));
    EXPECT_EQ (SampleLocation::resolvePackFolder (juce::File(), "Pads").getFileName(), "Factory");
    (void) factory;
}
