#include "content/SampleLocation.h"
#include "support/DeepFolders.h"
#include "support/TestEnvironment.h"
#include <gtest/gtest.h>
#include <unistd.h>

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

namespace
{
double secondsOf (const juce::File& base, const juce::String& path, int calls)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < calls; ++i)
        EXPECT_NE (SampleLocation::resolveInside (base, path), juce::File());
    return (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
}

double bestOfThree (const juce::File& base, const juce::String& path, int calls)
{
    return juce::jmin (secondsOf (base, path, calls), secondsOf (base, path, calls), secondsOf (base, path, calls));
}
} // namespace

// Resolving takes time in proportion to the number of levels, whether they exist or not. A
// deadline alone does not show it (a walk with the square of the depth meets one at these
// depths): four times the levels must take about four times as long (a square gives 16). The
// existing levels stay under the longest path the system opens even at four times the depth,
// so a walk that asks the system about each level's whole path is not cut short by that limit
// and shows its real cost.
TEST (SampleLocation, ResolvingTakesTimeInProportionToTheLevels)
{
    constexpr int existing = 480; // four times as many levels of "a/": 3,840 characters below the base
    constexpr int missing = 5000;
    const auto base = vardextest::makeTemporaryFolder ("linear").getChildFile ("Expansions");
    ASSERT_TRUE (base.getChildFile ("Factory").createDirectory());
    const vardextest::DeepFolderChain tree (base.getChildFile ("Factory"), "a", 4 * existing);
    ASSERT_TRUE (tree.isMade());

    const auto levels = [] (int count) { return juce::String::repeatedString ("a\\", count); };
    struct Case { const char* what; juce::String path, fourTimes; };
    const Case cases[] = {
        { "existing levels", "Factory\\" + levels (existing) + "Kick.wav", "Factory\\" + levels (4 * existing) + "Kick.wav" },
        { "missing levels", "Missing\\" + levels (missing) + "Kick.wav", "Missing\\" + levels (4 * missing) + "Kick.wav" },
    };
    for (const auto& c : cases)
    {
        // Enough calls that the shorter path takes tens of milliseconds, far above the timer's grain.
        int calls = 1;
        while (calls < (1 << 16) && secondsOf (base, c.path, calls) < 0.05)
            calls *= 2;

        const auto once = bestOfThree (base, c.path, calls);
        const auto fourTimes = bestOfThree (base, c.fourTimes, calls);
        EXPECT_LT (fourTimes, 8.0 * once) << c.what << ": " << calls << " calls took " << once
                                          << " s, with four times the levels " << fourTimes << " s";
    }
}

// Links at the bottom of a real tree of folders are found as those near the base are: one that
// leads out, one that leads nowhere and one that loops are refused, ones that stay inside are
// followed. A walk that resolved each level's whole path again took about 40 s a path here.
TEST (SampleLocation, LinksAtTheBottomOfARealDeepTreeAreChecked)
{
    const auto base = makeLinkedBase ("deep-real-links");
    ASSERT_NE (base, juce::File());
    const vardextest::DeepFolderChain tree (base.getChildFile ("Factory"), "a", 1500);
    ASSERT_TRUE (tree.isMade());

    const auto outside = base.getParentDirectory().getChildFile ("Outside");
    const auto nowhere = base.getParentDirectory().getChildFile ("Nowhere");
    const auto samples = base.getChildFile ("Factory/Samples");
    ASSERT_TRUE (tree.atBottom ([&] (int bottom)
    {
        auto link = [bottom] (const juce::String& target, const char* name)
        {
            return ::symlinkat (target.toRawUTF8(), bottom, name) == 0;
        };
        const int kick = ::openat (bottom, "Kick.wav", O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        return kick >= 0 && ::close (kick) == 0
               && link (outside.getFullPathName(), "out")
               && link (outside.getChildFile ("secret.wav").getFullPathName(), "secret.wav")
               && link (nowhere.getFullPathName(), "dangling")
               && link ("loop", "loop")
               && link (samples.getFullPathName(), "in")
               && link ("../..", "up");
    }));

    const auto deep = "Factory\\" + tree.storedLevels();
    struct Case { const char* leaf; bool allowed; };
    const Case cases[] = {
        { "out", false },
        { "out\\secret.wav", false },
        { "out\\missing\\deeper.wav", false },
        { "secret.wav", false },
        { "dangling", false },
        { "dangling\\new.wav", false },
        { "loop", false },
        { "loop\\new.wav", false },
        { "in", true },                // elsewhere inside the base
        { "in\\new.wav", true },
        { "up\\a\\a\\Kick.wav", true }, // two levels up and down again
        { "Kick.wav", true },
        { "Kick.wav\\below.wav", true }, // nothing can be below a file
        { "", true },
    };

    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (const auto& c : cases)
        EXPECT_EQ (SampleLocation::resolveInside (base, deep + c.leaf) != juce::File(), c.allowed) << c.leaf;
    EXPECT_EQ (SampleLocation::resolveInside (base, deep + "in\\new.wav"), tree.getBottom().getChildFile ("in/new.wav"));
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
