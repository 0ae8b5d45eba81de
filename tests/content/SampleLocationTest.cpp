#include "content/SampleLocation.h"
#include "support/AllocationCounter.h"
#include "support/DeepFolders.h"
#include "support/TestEnvironment.h"
#include <gtest/gtest.h>
#include <climits>
#include <ctime>
#include <vector>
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
    listSubFolders (expansions, expansions.getChildFile ("missing"), folders);
    EXPECT_EQ (folders.size(), 1);
    listSubFolders (expansions, expansions, folders);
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

// A file found on disk is checked by the names it has. On Linux a name may hold a "\": read
// as a stored path it would split into levels that do not exist, and a link so named would
// pass for a missing file inside the base.
TEST (SampleLocation, FilesFoundOnDiskAreCheckedByTheirOwnNames)
{
    const auto base = makeLinkedBase ("found");
    ASSERT_NE (base, juce::File());
    const auto outside = base.getSiblingFile ("Outside");
    const auto samples = base.getChildFile ("Factory/Samples");
    ASSERT_TRUE (samples.getChildFile ("kick.wav").replaceWithText ("x"));
    ASSERT_TRUE (samples.getChildFile ("plain\\name.wav").replaceWithText ("x"));
    ASSERT_TRUE (outside.getChildFile ("secret.wav").createSymbolicLink (samples.getChildFile ("a\\1.wav"), true));
    ASSERT_TRUE (outside.createSymbolicLink (base.getChildFile ("Factory\\Out"), true));
    ASSERT_TRUE (samples.getChildFile ("kick.wav").createSymbolicLink (samples.getChildFile ("b\\2.wav"), true));
    ASSERT_TRUE (base.getChildFile ("Nowhere").createSymbolicLink (samples.getChildFile ("c\\3.wav"), true));

    struct Case { juce::File file; bool inside; };
    const Case cases[] = {
        { samples.getChildFile ("kick.wav"), true },
        { samples.getChildFile ("plain\\name.wav"), true },       // a plain file so named
        { samples.getChildFile ("b\\2.wav"), true },              // a link so named that stays inside
        { base.getChildFile ("Alias/Samples/kick.wav"), true },
        { samples.getChildFile ("a\\1.wav"), false },             // a link so named that leads out
        { base.getChildFile ("Factory\\Out"), false },            // a folder link so named
        { base.getChildFile ("Factory\\Out/secret.wav"), false }, // and what lies below it
        { samples.getChildFile ("c\\3.wav"), false },             // a link so named that leads nowhere
        { samples.getChildFile ("link.wav"), false },
        { base.getChildFile ("Escape/secret.wav"), false },
        { outside.getChildFile ("secret.wav"), false },             // not below the base at all
        { base, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (staysInside (base, c.file), c.inside) << c.file.getFullPathName();
    EXPECT_FALSE (staysInside (juce::File(), samples.getChildFile ("kick.wav")));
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
/** The processor time this thread has used, in seconds, the system's work for it included.
    Unlike the wall clock it leaves out the time the thread waits for a core, so other work
    on the machine hardly moves it. */
double threadSeconds()
{
    timespec now {};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

double threadSecondsOf (const juce::File& base, const juce::String& path, int calls)
{
    const auto start = threadSeconds();
    for (int i = 0; i < calls; ++i)
        EXPECT_NE (SampleLocation::resolveInside (base, path), juce::File());
    return threadSeconds() - start;
}

/** folder, made (with its parents) when it is not there yet. */
juce::File madeFolder (const juce::File& folder)
{
    folder.createDirectory();
    return folder;
}

/** An "Expansions" base whose "Factory" holds a real chain of levels of "a", and paths below
    it at two depths, the deeper one through 64 times the levels: through the chain's levels
    and through levels that do not exist. */
struct LevelsAtTwoDepths
{
    static constexpr int factor = 64;

    struct Case { const char* what; juce::String shallow, deep; };

    explicit LevelsAtTwoDepths (int shallowLevels)
        : shallow (shallowLevels),
          base (vardextest::makeTemporaryFolder ("levels").getChildFile ("Expansions")),
          tree (madeFolder (base.getChildFile ("Factory")), "a", factor * shallowLevels)
    {
    }

    std::vector<Case> cases() const
    {
        const auto levels = [] (const char* top, int count) { return top + juce::String::repeatedString ("a\\", count) + "Kick.wav"; };
        return { { "existing levels", levels ("Factory\\", shallow), levels ("Factory\\", factor * shallow) },
                 { "missing levels", levels ("Missing\\", shallow), levels ("Missing\\", factor * shallow) } };
    }

    const int shallow;
    const juce::File base;
    const vardextest::DeepFolderChain tree;
};
} // namespace

// Resolving takes time in proportion to the number of levels, whether they exist or not: a
// level at the bottom of a deep path costs what one of a shallow path does. A deadline alone
// does not show it (a walk with the square of the depth meets one at these depths), nor does
// the wall clock on a busy machine: what is compared is the thread's processor time a level,
// the least of several turns taken in alternation, so other work on the machine changes both
// sides alike. The deep existing levels stay under the longest path the system opens (1,920
// levels of "a/": 3,840 characters), so a walk that asks the system about each level's whole
// path is not cut short by that limit and shows its real cost. A level of the deep path takes
// 0.8 to 1.2 times the time of one of the shallow path, on a busy machine too; with a status
// or link lookup of each level's whole path it takes 7.5 to 14 times. The limit, 3, lies
// halfway between on a logarithmic scale.
TEST (SampleLocation, ResolvingTakesTimeInProportionToTheLevels)
{
    const LevelsAtTwoDepths paths (30);
    ASSERT_TRUE (paths.tree.isMade());
    ASSERT_LT (paths.tree.getBottom().getChildFile ("Kick.wav").getFullPathName().getNumBytesAsUTF8(), (size_t) PATH_MAX);

    for (const auto& c : paths.cases())
    {
        // Enough calls that the deep path takes 25 ms or more, far above the clock's grain.
        int calls = 1;
        while (calls < 256 && threadSecondsOf (paths.base, c.deep, calls) < 0.025)
            calls *= 2;

        double shallow = 1.0e9, deep = 1.0e9;
        for (int turn = 0; turn < 4; ++turn)
        {
            shallow = juce::jmin (shallow, threadSecondsOf (paths.base, c.shallow, LevelsAtTwoDepths::factor * calls));
            deep = juce::jmin (deep, threadSecondsOf (paths.base, c.deep, calls));
        }
        EXPECT_LT (deep, 3.0 * shallow) << c.what << ": " << LevelsAtTwoDepths::factor * calls << " paths of " << paths.shallow
                                        << " levels took " << shallow << " s of processor time, " << calls << " of "
                                        << LevelsAtTwoDepths::factor * paths.shallow << " levels " << deep << " s";
    }
}

// What resolving asks the heap for grows in proportion to the number of levels too. A walk
// that builds each level's whole path again (a juce::File::getChildFile a level) asks for
// memory with the square of the depth, which the processor time shows less clearly than a
// call to the system, hidden as it is behind the system's work for each existing level. The
// bytes are counted, not timed, so the figures are the same on every run, at depths beyond the
// longest path the system opens too. A level of the deep path asks for as many bytes as one of
// the shallow path does; with a getChildFile a level it asks for 33 to 37 times as many. The
// limit, 8 times, lies halfway between 1 and 64 (what the square of the depth gives at most)
// on a logarithmic scale.
TEST (SampleLocation, ResolvingAsksForMemoryInProportionToTheLevels)
{
    const LevelsAtTwoDepths paths (250);
    ASSERT_TRUE (paths.tree.isMade());

    const auto bytesOf = [&paths] (const juce::String& path)
    {
        vardextest::AllocationCounter counter;
        EXPECT_NE (SampleLocation::resolveInside (paths.base, path), juce::File());
        return counter.totalBytes();
    };
    for (const auto& c : paths.cases())
    {
        const auto shallow = bytesOf (c.shallow);
        const auto deep = bytesOf (c.deep);
        ASSERT_GT (shallow, 0u) << "the counter counts nothing in this build";
        EXPECT_LT (deep, 8 * LevelsAtTwoDepths::factor * shallow) << c.what << ": " << paths.shallow << " levels asked for "
                                                                  << shallow << " bytes, " << LevelsAtTwoDepths::factor * paths.shallow
                                                                  << " levels " << deep;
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
