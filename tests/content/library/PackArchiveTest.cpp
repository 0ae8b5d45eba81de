// Sound-pack archives: a pack survives a zip and an install into another content folder,
// and hostile or broken archives are refused whole, with one message, writing nothing.
#include <gtest/gtest.h>
#include "content/library/PackArchive.h"
#include "content/library/PackName.h"
#include <climits>
#include "support/AllocationCounter.h"
#include "support/DeepFolders.h"
#include "support/FolderWatch.h"
#include "support/InstallReads.h"
#include "support/TestEnvironment.h"
#include <csignal>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace PackArchiveTests
{

namespace
{
void writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (text)) << file.getFullPathName();
}

struct Entry
{
    juce::String name;
    juce::String data;
    int compression = 0;
};

juce::File writeArchive (const juce::File& archive, const std::vector<Entry>& entries)
{
    juce::ZipFile::Builder builder;
    for (const auto& e : entries)
        builder.addEntry (new juce::MemoryInputStream (e.data.toRawUTF8(), e.data.getNumBytesAsUTF8(), true),
                          e.compression, e.name, juce::Time::getCurrentTime());
    archive.deleteFile();
    juce::FileOutputStream out (archive);
    EXPECT_TRUE (builder.writeToStream (out, nullptr));
    return archive;
}

juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData (block);
    return block;
}

/** Every file and folder below folder, as relative paths. */
juce::StringArray treeOf (const juce::File& folder)
{
    juce::StringArray paths;
    for (const auto& e : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        paths.add (e.getFile().getRelativePathFrom (folder));
    paths.sort (false);
    return paths;
}

/** Offset of the n-th central-directory record of a ZIP held in block. */
size_t centralRecord (const juce::MemoryBlock& block, int n)
{
    auto* p = static_cast<const juce::uint8*> (block.getData());
    for (size_t i = 0; i + 4 <= block.getSize(); ++i)
        if (p[i] == 0x50 && p[i + 1] == 0x4b && p[i + 2] == 0x01 && p[i + 3] == 0x02 && n-- == 0)
            return i;
    return 0;
}
} // namespace

TEST (PackArchive, ZipThenInstallIntoAnotherRootKeepsEveryFileAndMakesTheStandardFolders)
{
    const auto rootA = vardextest::makeTemporaryFolder ("packA");
    const auto rootB = vardextest::makeTemporaryFolder ("packB");
    writeText (rootA.getChildFile ("My Pack/Presets/BASS/Deep.vardexPreset"), "<deep/>");
    writeText (rootA.getChildFile ("My Pack/Presets/LEAD/.hidden"), "h");
    writeText (rootA.getChildFile ("My Pack/My Pack.png"), "png");
    rootA.getChildFile ("My Pack/Presets/PAD").createDirectory(); // empty folders are not kept

    std::atomic<double> progress { 0.5 };
    ASSERT_TRUE (PackArchive::zipPack (rootA, "My Pack", progress, {}).wasOk());
    EXPECT_EQ (progress.load(), 1.0);

    const auto archive = rootA.getChildFile ("My Pack.vardexExpansion");
    juce::ZipFile zip (archive);
    juce::StringArray names;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        names.add (zip.getEntry (i)->filename);
    EXPECT_EQ (names.joinIntoString (","),
               "My Pack\\My Pack.png,My Pack\\Presets\\BASS\\Deep.vardexPreset,My Pack\\Presets\\LEAD\\.hidden");
    // Only what the builder writes: no temporary file is left beside the archive.
    EXPECT_EQ (rootA.findChildFiles (juce::File::findFiles, false).size(), 1);

    const auto copy = rootB.getChildFile (archive.getFileName());
    ASSERT_TRUE (archive.copyFileTo (copy));
    int extracted = -1;
    const auto result = PackArchive::unzipArchive (rootB, copy, progress, {}, {}, &extracted);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (extracted, 3);
    EXPECT_EQ (rootB.getChildFile ("My Pack/Presets/BASS/Deep.vardexPreset").loadFileAsString(), "<deep/>");
    for (auto& folder : PackArchive::standardSubFolders())
        EXPECT_TRUE (rootB.getChildFile ("My Pack").getChildFile (folder).isDirectory()) << folder;
    EXPECT_FALSE (rootB.getChildFile ("My Pack/Presets/PAD").exists());
}

TEST (PackArchive, ZipReportsProgressBeforeEachEntryAndReplacesAnEarlierArchive)
{
    const auto root = vardextest::makeTemporaryFolder ("packProgress");
    writeText (root.getChildFile ("P/A.txt"), "a");
    writeText (root.getChildFile ("P/B.txt"), "b");
    writeText (root.getChildFile ("P.vardexExpansion"), "an older archive");

    std::vector<double> seen;
    std::atomic<double> progress { 0.0 };
    auto record = [&] { seen.push_back (progress.load()); return false; };
    ASSERT_TRUE (PackArchive::zipPack (root, "P", progress, record).wasOk());

    seen.erase (std::unique (seen.begin(), seen.end()), seen.end());
    EXPECT_NE (std::find (seen.begin(), seen.end(), 0.25), seen.end());
    EXPECT_NE (std::find (seen.begin(), seen.end(), 0.75), seen.end());
    EXPECT_EQ (progress.load(), 1.0);
    EXPECT_EQ (juce::ZipFile (root.getChildFile ("P.vardexExpansion")).getNumEntries(), 2);
}

TEST (PackArchive, FailedOrStoppedZipKeepsTheOldArchiveLeavesNoPartialFileAndEndsProgressAtOne)
{
    const auto root = vardextest::makeTemporaryFolder ("packFail");
    writeText (root.getChildFile ("P/A.txt"), "a");
    const auto vanishing = root.getChildFile ("P/B.txt");
    const auto archive = root.getChildFile ("P.vardexExpansion");

    struct Case { const char* what; PackArchive::StopCheck stop; };
    const Case cases[] = {
        // The file is gone by the time the builder opens it: the pack cannot be read whole.
        { "pack file that cannot be read", [&] { vanishing.deleteFile(); return false; } },
        { "stop asked during the write", [] { return true; } },
    };

    for (const auto& c : cases)
    {
        writeText (vanishing, "b");
        writeText (archive, "the archive from last time");
        std::atomic<double> progress { 0.0 };
        const auto result = PackArchive::zipPack (root, "P", progress, c.stop);
        EXPECT_TRUE (result.failed()) << c.what;
        EXPECT_TRUE (result.getErrorMessage().isNotEmpty()) << c.what;
        EXPECT_EQ (progress.load(), 1.0) << c.what;
        EXPECT_EQ (archive.loadFileAsString(), "the archive from last time") << c.what;
        EXPECT_EQ (root.findChildFiles (juce::File::findFiles, false).size(), 1) << c.what;
    }
}

TEST (PackArchive, AnArchiveThatCannotBeMovedIntoPlaceIsAFailure)
{
    const auto root = vardextest::makeTemporaryFolder ("packBlocked");
    writeText (root.getChildFile ("P/A.txt"), "a");
    // Something that is not a file holds the archive's name.
    writeText (root.getChildFile ("P.vardexExpansion/keep.txt"), "k");

    std::atomic<double> progress { 0.0 };
    const auto result = PackArchive::zipPack (root, "P", progress, {});
    EXPECT_TRUE (result.failed());
    EXPECT_EQ (progress.load(), 1.0);
    EXPECT_TRUE (root.getChildFile ("P.vardexExpansion/keep.txt").existsAsFile());
    EXPECT_EQ (root.findChildFiles (juce::File::findFiles, false).size(), 0); // no temporary left
}

TEST (PackArchive, ZipLeavesOutSymbolicLinks)
{
    const auto root = vardextest::makeTemporaryFolder ("packLinks");
    const auto secret = vardextest::makeTemporaryFolder ("secret").getChildFile ("secret.txt");
    writeText (secret, "private");
    writeText (root.getChildFile ("P/A.txt"), "a");
    ASSERT_TRUE (secret.createSymbolicLink (root.getChildFile ("P/link.txt"), true));
    ASSERT_TRUE (secret.getParentDirectory().createSymbolicLink (root.getChildFile ("P/linked folder"), true));

    std::atomic<double> progress { 0.0 };
    ASSERT_TRUE (PackArchive::zipPack (root, "P", progress, {}).wasOk());
    juce::ZipFile zip (root.getChildFile ("P.vardexExpansion"));
    ASSERT_EQ (zip.getNumEntries(), 1);
    EXPECT_EQ (zip.getEntry (0)->filename, "P\\A.txt");
}

TEST (PackArchive, InstallKeepsExistingFilesAndAddsOnlyMissingOnes)
{
    const auto root = vardextest::makeTemporaryFolder ("packOver");
    writeText (root.getChildFile ("P/A.txt"), "mine");
    const auto archive = writeArchive (vardextest::makeTemporaryFolder ("drop").getChildFile ("P.zip"),
                                       { { "P\\A.txt", "theirs" }, { "P\\B.txt", "new" } });

    std::atomic<double> progress { 0.0 };
    int extracted = 0;
    ASSERT_TRUE (PackArchive::unzipArchive (root, archive, progress, {}, {}, &extracted).wasOk());
    EXPECT_EQ (extracted, 1);
    EXPECT_EQ (root.getChildFile ("P/A.txt").loadFileAsString(), "mine");
    EXPECT_EQ (root.getChildFile ("P/B.txt").loadFileAsString(), "new");
}

TEST (PackArchive, HostileAndBrokenArchivesAreRefusedWholeWithOneMessageAndWriteNothing)
{
    const auto drop = vardextest::makeTemporaryFolder ("hostile");
    const auto bigText = juce::String::repeatedString ("0", 100000);

    // A symbolic-link entry as an archiver on another system writes it.
    const auto linkSource = drop.getChildFile ("link");
    juce::File ("/etc/passwd").createSymbolicLink (linkSource, true);

    struct Case
    {
        const char* what;
        std::function<juce::File (const juce::File&)> make;
        PackArchive::Limits limits;
        const char* messagePart;
    };
    const Case cases[] = {
        { "parent-folder entry", [&] (const juce::File& a) { return writeArchive (a, { { "P\\ok.txt", "x" }, { "P\\..\\..\\evil.txt", "x" } }); },
          {}, "outside the sound-pack folder" },
        { "absolute entry", [&] (const juce::File& a) { return writeArchive (a, { { "/tmp/evil.txt", "x" } }); },
          {}, "outside the sound-pack folder" },
        { "drive entry", [&] (const juce::File& a) { return writeArchive (a, { { "C:\\evil.txt", "x" } }); },
          {}, "outside the sound-pack folder" },
        { "drive-relative entry", [&] (const juce::File& a) { return writeArchive (a, { { "P\\ok.txt", "x" }, { "C:evil.txt", "x" } }); },
          {}, "outside the sound-pack folder" },
        { "symbolic-link entry", [&] (const juce::File& a) {
              juce::ZipFile::Builder b;
              b.addFile (linkSource, 0, "P\\link");
              a.deleteFile();
              juce::FileOutputStream out (a);
              b.writeToStream (out, nullptr);
              return a; },
          {}, "symbolic link" },
        { "too many entries", [&] (const juce::File& a) { return writeArchive (a, { { "P\\1", "x" }, { "P\\2", "x" }, { "P\\3", "x" } }); },
          { 2, 1000 }, "more than 2 entries" },
        { "too many recorded bytes", [&] (const juce::File& a) { return writeArchive (a, { { "P\\big", bigText } }); },
          { 100, 1000 }, "unpacks to more than" },
        { "entry that inflates past its recorded size", [&] (const juce::File& a) {
              writeArchive (a, { { "P\\bomb", bigText, 9 } });
              auto block = bytesOf (a);
              const auto at = centralRecord (block, 0);
              auto* p = static_cast<juce::uint8*> (block.getData()) + at + 24;
              p[0] = 10; p[1] = p[2] = p[3] = 0;
              a.replaceWithData (block.getData(), block.getSize());
              return a; },
          {}, "truncated or damaged" },
        { "not an archive", [&] (const juce::File& a) { a.replaceWithText ("hello, I am text"); return a; },
          {}, "not a readable archive" },
        { "archive cut short", [&] (const juce::File& a) {
              writeArchive (a, { { "P\\one.txt", bigText }, { "P\\two.txt", "x" } });
              auto block = bytesOf (a);
              a.replaceWithData (block.getData(), block.getSize() / 2);
              return a; },
          {}, "not a readable archive" },
        { "damaged entry header", [&] (const juce::File& a) {
              writeArchive (a, { { "P\\one.txt", "first" }, { "P\\two.txt", "second" } });
              auto block = bytesOf (a);
              static_cast<juce::uint8*> (block.getData())[0] = 0; // the first local header's signature
              a.replaceWithData (block.getData(), block.getSize());
              return a; },
          {}, "truncated or damaged" },
    };

    for (const auto& c : cases)
    {
        const auto outside = vardextest::makeTemporaryFolder ("outside");
        const auto root = outside.getChildFile ("Expansions");
        root.createDirectory();
        const auto archive = c.make (drop.getChildFile ("P.zip"));

        std::atomic<double> progress { 0.0 };
        int extracted = -1;
        const auto result = PackArchive::unzipArchive (root, archive, progress, {}, c.limits, &extracted);

        EXPECT_TRUE (result.failed()) << c.what;
        EXPECT_TRUE (result.getErrorMessage().contains (c.messagePart)) << c.what << ": " << result.getErrorMessage();
        EXPECT_EQ (result.getErrorMessage().indexOfChar ('\n'), -1) << c.what;
        EXPECT_EQ (extracted, 0) << c.what;
        EXPECT_EQ (progress.load(), 1.0) << c.what;
        EXPECT_EQ (treeOf (outside).joinIntoString (","), "Expansions") << c.what;
    }
    EXPECT_FALSE (juce::File ("/tmp/evil.txt").exists());
}

TEST (PackArchive, StopBetweenEntriesTakesAwayWhatWasWrittenAndReportsIt)
{
    const auto root = vardextest::makeTemporaryFolder ("stopRoot");
    const auto archive = writeArchive (vardextest::makeTemporaryFolder ("stopDrop").getChildFile ("P.zip"),
                                       { { "P\\1.txt", "1" }, { "P\\2.txt", "2" }, { "P\\3.txt", "3" } });

    // Stop once the check pass is done and the first entry has been written.
    std::atomic<double> progress { 0.0 };
    bool firstWasWritten = false;
    auto stopAfterFirst = [&] { return firstWasWritten = firstWasWritten || root.getChildFile ("P/1.txt").exists(); };
    int extracted = -1;
    const auto result = PackArchive::unzipArchive (root, archive, progress, stopAfterFirst, {}, &extracted);
    EXPECT_TRUE (firstWasWritten);
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("Nothing was installed")) << result.getErrorMessage();
    EXPECT_EQ (extracted, 0);
    EXPECT_EQ (treeOf (root).joinIntoString (","), "");
    EXPECT_EQ (progress.load(), 1.0);
}

// An archive that stops being readable while it is unpacked (a read error, a share that
// drops, a download written again meanwhile) after the check pass read it whole: whichever
// entry the write pass is at, the expansions folder is left exactly as it was, files a user
// had in the pack included, and the same archive, readable again, then installs.
TEST (PackArchive, AnInstallThatFailsWhileItWritesLeavesTheFolderAsItWas)
{
    const auto drop = vardextest::makeTemporaryFolder ("failingDrop");
    const auto archive = vardextest::writeInstallArchive (drop.getChildFile ("P.vardexExpansion"));
    ASSERT_NE (archive, juce::File());
    const auto halfWay = vardextest::bytesReadHalfWayThroughEachWrittenEntry (archive, drop.getChildFile ("scratch"));
    ASSERT_EQ (halfWay.size(), 5u);

    const auto root = vardextest::makeTemporaryFolder ("failingRoot");
    writeText (root.getChildFile ("P/A.txt"), "mine");
    writeText (root.getChildFile ("P/Samples/old.bin"), "old");
    writeText (root.getChildFile ("Other/keep.txt"), "keep");
    const auto before = vardextest::treeWithContents (root);

    struct Case { const char* what; size_t entry; };
    const Case cases[] = { { "the first entry", 0 }, { "a middle entry", 2 }, { "the last entry", 4 } };
    for (const auto& c : cases)
    {
        std::atomic<double> progress { 0.0 };
        int extracted = -1;
        juce::Result result = juce::Result::ok();
        {
            vardextest::ReadFault fault (archive, vardextest::ReadFault::Kind::errorAfterBytes, halfWay[c.entry]);
            ASSERT_TRUE (fault.armed);
            result = PackArchive::unzipArchive (root, archive, progress, {}, {}, &extracted);
        }
        EXPECT_TRUE (result.failed()) << c.what;
        EXPECT_TRUE (result.getErrorMessage().contains ("could not be read to its end")) << c.what << ": " << result.getErrorMessage();
        EXPECT_TRUE (result.getErrorMessage().contains ("Nothing was installed")) << c.what << ": " << result.getErrorMessage();
        EXPECT_EQ (extracted, 0) << c.what;
        EXPECT_EQ (progress.load(), 1.0) << c.what;
        EXPECT_EQ (vardextest::treeWithContents (root), before) << c.what;
    }

    std::atomic<double> progress { 0.0 };
    int extracted = -1;
    const auto result = PackArchive::unzipArchive (root, archive, progress, {}, {}, &extracted);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (extracted, 4);
    EXPECT_EQ (root.getChildFile ("P/A.txt").loadFileAsString(), "mine");
    EXPECT_EQ (root.getChildFile ("P/Samples/old.bin").loadFileAsString(), "old");
    EXPECT_EQ (root.getChildFile ("P/Samples/Deep/2.bin").getSize(), 3000);
    EXPECT_EQ (root.getChildFile ("Q/4.bin").getSize(), 3000);
    EXPECT_TRUE (root.getChildFile ("P/Wavetables").isDirectory());
}

// Links a user keeps in the sound packs' folder, at the very place of an entry or on its way
// there, leading out of the folder: one that leads nowhere yet, one to a file, one to a
// folder. An install never writes through one: a link at an entry's own place is kept as an
// existing file is (the entry is skipped, the rest installs), a link on the way fails the
// install. Nothing outside is opened or made, and every link stays, also when the install
// fails at a later entry and takes back what it wrote.
TEST (PackArchive, AnInstallNeverWritesThroughALinkAndKeepsEveryLink)
{
    const auto drop = vardextest::makeTemporaryFolder ("linkDrop");
    struct Case
    {
        const char* what;
        const char* linkAt;   // below the expansions folder
        const char* target;   // below the folder outside
        bool throughTheLink;  // the link is a folder on an entry's way, not its own place
        int installed;        // files an install that succeeds adds
    };
    const Case cases[] = {
        { "a link that leads nowhere at a file's place", "P/Samples/kick.wav", "missing.wav", false, 2 },
        { "a link to a file outside at a file's place", "P/Samples/kick.wav", "theirs.wav", false, 2 },
        { "a link to a folder outside at a file's place", "P/Samples/kick.wav", "Folder", false, 2 },
        { "a link to a folder outside at a folder entry's place", "P/Skins", "Folder", false, 3 },
        { "a link to a folder outside on a file's way", "P/Samples", "Folder", true, 0 },
    };

    for (const auto& c : cases)
        for (const bool failsLater : { false, true })
        {
            SCOPED_TRACE (juce::String (c.what) + (failsLater ? ", the install failing at a later entry" : ""));
            const auto outside = vardextest::makeTemporaryFolder ("linkOutside");
            writeText (outside.getChildFile ("theirs.wav"), "their file");
            writeText (outside.getChildFile ("Folder/kept.txt"), "kept");
            const auto root = vardextest::makeTemporaryFolder ("linkRoot");
            writeText (root.getChildFile ("P/A.txt"), "mine");
            writeText (root.getChildFile ("P/blocked"), "a file where the archive needs a folder");
            const auto link = root.getChildFile (c.linkAt);
            link.getParentDirectory().createDirectory();
            ASSERT_TRUE (outside.getChildFile (c.target).createSymbolicLink (link, true));
            const auto linkTarget = link.getNativeLinkedTarget();

            std::vector<Entry> entries { { "P\\New.txt", "new" }, { "P\\Skins\\", "" },
                                         { "P\\Samples\\kick.wav", "the pack's kick" }, { "P\\Presets\\BASS\\B.txt", "b" } };
            if (failsLater)
                entries.push_back ({ "P\\blocked\\x.bin", "x" });
            const auto archive = writeArchive (drop.getChildFile ("P.zip"), entries);
            const auto before = vardextest::treeWithContents (root);
            const auto outsideBefore = vardextest::treeWithContents (outside);

            std::atomic<double> progress { 0.0 };
            int extracted = -1;
            juce::Result result = juce::Result::ok();
            {
                vardextest::FolderWatch watch (outside);
                ASSERT_TRUE (watch.isWatching());
                result = PackArchive::unzipArchive (root, archive, progress, {}, {}, &extracted);
                EXPECT_EQ (watch.touched().joinIntoString (", "), "") << "something outside was opened or made";
            }
            EXPECT_EQ (vardextest::treeWithContents (outside), outsideBefore);
            EXPECT_FALSE (outside.getChildFile ("missing.wav").exists());
            EXPECT_TRUE (link.isSymbolicLink());
            EXPECT_EQ (link.getNativeLinkedTarget(), linkTarget);

            if (failsLater || c.throughTheLink)
            {
                EXPECT_TRUE (result.failed());
                EXPECT_TRUE (result.getErrorMessage().endsWith (". Nothing was installed.")) << result.getErrorMessage();
                if (! failsLater)
                {
                    EXPECT_TRUE (result.getErrorMessage().contains ("\"P/Samples\" is a link")) << result.getErrorMessage();
                }
                EXPECT_EQ (extracted, 0);
                EXPECT_EQ (vardextest::treeWithContents (root), before);
            }
            else
            {
                ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
                EXPECT_EQ (extracted, c.installed); // a link's entry is skipped as an existing file is
                EXPECT_EQ (root.getChildFile ("P/New.txt").loadFileAsString(), "new");
                EXPECT_EQ (root.getChildFile ("P/Presets/BASS/B.txt").loadFileAsString(), "b");
                EXPECT_EQ (root.getChildFile ("P/A.txt").loadFileAsString(), "mine");
            }
        }
}

// An install that fails takes away only what it made, and only where it made it. JUCE reads a
// path that starts with "~" as a home folder, so an archive of "~\victim.txt" followed by an
// entry that fails once had its rollback delete the user's own ~/victim.txt: such entries are
// refused before anything is written, and the home folder (a scratch one here, and the user's
// own for "~name") stays byte for byte as it was. A folder the install made that another
// program swaps meanwhile, for a link leading out or for another folder, no longer holds what
// the install made: the rollback leaves what is there now, and nothing outside is touched.
TEST (PackArchive, AFailedInstallRemovesOnlyWhatItMadeWhereItMadeIt)
{
    const auto drop = vardextest::makeTemporaryFolder ("homeDrop");
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto* account = ::getpwuid (::getuid());
    ASSERT_NE (account, nullptr);
    const juce::String user (account->pw_name);
    const juce::File ownHome (account->pw_dir);
    const auto victimName = "vardex-install-victim-" + juce::String (::getpid()) + ".txt";

    struct HomeCase
    {
        const char* what;
        juce::String entry;
        juce::File victim;
    };
    const HomeCase homeCases[] = {
        { "a file in the home folder", "~\\" + victimName, home.getChildFile (victimName) },
        { "a file in the home folder's settings", "~\\.config\\" + victimName, home.getChildFile (".config/" + victimName) },
        { "a file in the home folder, by a forward slash", "~/" + victimName, home.getChildFile (victimName) },
        { "a file in a named user's home", "~" + user + "\\" + victimName, ownHome.getChildFile (victimName) },
    };
    for (const auto& c : homeCases)
    {
        SCOPED_TRACE (c.what);
        if (! c.victim.getParentDirectory().createDirectory() || ! c.victim.replaceWithText ("the user's own"))
        {
            ADD_FAILURE() << "cannot write " << c.victim.getFullPathName();
            continue;
        }
        const auto root = vardextest::makeTemporaryFolder ("homeRoot");
        writeText (root.getChildFile ("P/A.txt"), "mine");
        const auto before = vardextest::treeWithContents (root);
        const auto archive = writeArchive (drop.getChildFile ("P.zip"), { { c.entry, "the archive's" }, { "P\\Z", "a file" },
                                                                          { "P\\Z\\W", "needs Z as a folder" } });
        const auto homeBefore = vardextest::treeWithContents (home); // the packs' folder lies in it too

        std::atomic<double> progress { 0.0 };
        int extracted = -1;
        const auto result = PackArchive::unzipArchive (root, archive, progress, {}, {}, &extracted);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains ("begins with \"~\"")) << result.getErrorMessage();
        EXPECT_EQ (extracted, 0);
        EXPECT_EQ (c.victim.loadFileAsString(), "the user's own");
        EXPECT_EQ (vardextest::treeWithContents (home), homeBefore);
        EXPECT_EQ (vardextest::treeWithContents (root), before);
        c.victim.deleteFile();
    }

    // Another program swaps the folder "P/X" the install made, once its file is written and
    // before the next entry, at a fixed point: the stop check the install asks between entries.
    struct SwapCase
    {
        const char* what;
        bool forALink; // else for another folder holding a file of the same name
    };
    const SwapCase swapCases[] = { { "a made folder swapped for a link leading out", true },
                                   { "a made folder swapped for another folder", false } };
    for (const auto& c : swapCases)
    {
        SCOPED_TRACE (c.what);
        const auto outside = vardextest::makeTemporaryFolder ("swapOutside");
        writeText (outside.getChildFile ("Theirs/a.txt"), "their file");
        const auto outsideBefore = vardextest::treeWithContents (outside);
        const auto root = vardextest::makeTemporaryFolder ("swapRoot");
        writeText (root.getChildFile ("P/A.txt"), "mine");
        const auto archive = writeArchive (drop.getChildFile ("P.zip"), { { "P\\X\\a.txt", "the archive's" }, { "P\\Y\\b.txt", "b" },
                                                                          { "P\\Z", "a file" }, { "P\\Z\\W", "needs Z as a folder" } });

        const auto made = root.getChildFile ("P/X");
        const auto movedAway = root.getChildFile ("P/X moved");
        bool swapped = false;
        const auto swapOnce = [&]
        {
            if (! swapped && made.getChildFile ("a.txt").existsAsFile())
            {
                swapped = true;
                EXPECT_TRUE (made.moveFileTo (movedAway));
                if (c.forALink)
                {
                    EXPECT_TRUE (outside.getChildFile ("Theirs").createSymbolicLink (made, true));
                }
                else
                {
                    writeText (made.getChildFile ("a.txt"), "another program's file");
                }
            }
            return false;
        };

        std::atomic<double> progress { 0.0 };
        int extracted = -1;
        juce::Result result = juce::Result::ok();
        {
            vardextest::FolderWatch watch (outside);
            ASSERT_TRUE (watch.isWatching());
            result = PackArchive::unzipArchive (root, archive, progress, swapOnce, {}, &extracted);
            EXPECT_EQ (watch.touched().joinIntoString (", "), "") << "something outside was opened or changed";
        }
        EXPECT_TRUE (swapped);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().endsWith ("Nothing was installed.")) << result.getErrorMessage();
        EXPECT_EQ (extracted, 0);
        EXPECT_EQ (vardextest::treeWithContents (outside), outsideBefore);
        EXPECT_EQ (root.getChildFile ("P/A.txt").loadFileAsString(), "mine");
        EXPECT_FALSE (root.getChildFile ("P/Y").exists()) << "what stayed where the install made it goes";
        EXPECT_FALSE (root.getChildFile ("P/Z").exists());
        if (c.forALink)
        {
            EXPECT_TRUE (made.isSymbolicLink());
        }
        else
        {
            EXPECT_EQ (made.getChildFile ("a.txt").loadFileAsString(), "another program's file");
        }
        // What the install made, moved away by the other program, is that program's to keep.
        EXPECT_EQ (movedAway.getChildFile ("a.txt").loadFileAsString(), "the archive's");
    }
}

// A browser's second download of a pack is named "Night Drive 2" and holds "Night Drive": its
// files go into the pack they name (keeping the files there), and no pack named after the
// archive is made, nor any other pack the archive wrote nothing into. Each pack a file went
// into gets the standard folders.
TEST (PackArchive, OnlyThePacksTheArchiveWroteIntoAreMade)
{
    const auto drop = vardextest::makeTemporaryFolder ("renamedDrop");
    struct Case
    {
        const char* what;
        const char* archiveName;
        std::vector<Entry> entries;
        const char* packsAfter;      // the expansions folder's top level
        const char* fullPacks;       // the packs that have every standard folder after
    };
    const Case cases[] = {
        { "a renamed download", "Night Drive 2.vardexExpansion",
          { { "Night Drive\\Presets\\BASS\\Old.vardexPreset", "theirs" }, { "Night Drive\\Wavetables\\New.wav", "new" } },
          "Night Drive", "Night Drive" },
        { "a renamed download that adds nothing", "Night Drive 2.vardexExpansion",
          { { "Night Drive\\Presets\\BASS\\Old.vardexPreset", "theirs" } }, "Night Drive", "" },
        { "an archive of two packs", "Bundle.zip",
          { { "Night Drive\\Samples\\s.wav", "s" }, { "Dawn\\Presets\\LEAD\\l.vardexPreset", "l" }, { "Dusk\\", "" } },
          "Dawn,Dusk,Night Drive", "Dawn,Night Drive" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto root = vardextest::makeTemporaryFolder ("renamedRoot");
        writeText (root.getChildFile ("Night Drive/Presets/BASS/Old.vardexPreset"), "mine");
        const auto archive = writeArchive (drop.getChildFile (c.archiveName), c.entries);

        std::atomic<double> progress { 0.0 };
        const auto result = PackArchive::unzipArchive (root, archive, progress, {});
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

        juce::StringArray packs, fullPacks;
        for (const auto& folder : root.findChildFiles (juce::File::findDirectories, false))
        {
            packs.add (folder.getFileName());
            bool full = true;
            for (const auto& name : PackArchive::standardSubFolders())
                full = full && folder.getChildFile (name).isDirectory();
            if (full)
                fullPacks.add (folder.getFileName());
        }
        packs.sort (false);
        fullPacks.sort (false);
        EXPECT_EQ (packs.joinIntoString (","), c.packsAfter);
        EXPECT_EQ (fullPacks.joinIntoString (","), c.fullPacks);
        EXPECT_EQ (root.getChildFile ("Night Drive/Presets/BASS/Old.vardexPreset").loadFileAsString(), "mine");
    }
}

// A disk that stops taking a file part way (full, over a quota): the install fails, says so in
// one message and leaves the folder as it was. Before, the file was left cut short and the
// install reported success. The disk is made to stop taking files past 1,000 bytes in a child
// process, whose writes beyond that fail (EFBIG) as a full disk's do.
TEST (PackArchive, AFileTheDiskStopsTakingPartWayFailsTheInstall)
{
    const auto drop = vardextest::makeTemporaryFolder ("fullDiskDrop");
    const auto root = vardextest::makeTemporaryFolder ("fullDiskRoot");
    writeText (root.getChildFile ("P/A.txt"), "mine");
    const auto archive = writeArchive (drop.getChildFile ("P.vardexExpansion"),
                                       { { "P\\small.txt", "small" },
                                         { "P\\Samples\\big.bin", juce::String::repeatedString ("0123456789", 300) },
                                         { "P\\after.txt", "after" } });
    const auto before = vardextest::treeWithContents (root);

    int channel[2];
    ASSERT_EQ (pipe (channel), 0);
    const pid_t child = fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        close (channel[0]);
        rlimit limit {};
        std::signal (SIGXFSZ, SIG_IGN);
        if (getrlimit (RLIMIT_FSIZE, &limit) != 0)
            _exit (10);
        limit.rlim_cur = 1000;
        if (setrlimit (RLIMIT_FSIZE, &limit) != 0)
            _exit (11);
        std::atomic<double> progress { 0.0 };
        int extracted = -1;
        const auto result = PackArchive::unzipArchive (root, archive, progress, {}, {}, &extracted);
        const auto message = result.getErrorMessage().toStdString();
        if (write (channel[1], message.data(), message.size()) != (ssize_t) message.size())
            _exit (12);
        _exit (result.wasOk() ? 0 : (extracted == 0 ? 1 : 13));
    }

    close (channel[1]);
    std::string message;
    char buffer[1024];
    for (ssize_t got; (got = read (channel[0], buffer, sizeof (buffer))) > 0;)
        message.append (buffer, (size_t) got);
    close (channel[0]);
    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 1) << "0: the install reported success; " << message;
    const auto text = juce::String (message);
    EXPECT_TRUE (text.startsWith ("Installing \"P.vardexExpansion\" stopped at \"P\\Samples\\big.bin\": the file could not be written whole"))
        << text;
    EXPECT_TRUE (text.endsWith (". Nothing was installed.")) << text;
    EXPECT_EQ (vardextest::treeWithContents (root), before);
}

// An install that stops at an entry the system will not make tells why in sentences: the
// system's own words get their full stop before "Nothing was installed.", and the folder is
// left as it was.
TEST (PackArchive, AnEntryTheSystemWillNotMakeIsReportedInSentences)
{
    const auto drop = vardextest::makeTemporaryFolder ("sentenceDrop");
    struct Case
    {
        const char* what;
        juce::String entry;
        const char* reason;
    };
    const Case cases[] = {
        { "a file name longer than one name may be", "P\\" + juce::String::repeatedString ("x", 300) + ".bin",
          "the file could not be made: File name too long. Nothing was installed." },
        { "a file where a folder is needed", "P\\A.txt\\x.bin",
          "the folder \"P/A.txt\" could not be made: Not a directory. Nothing was installed." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto root = vardextest::makeTemporaryFolder ("sentenceRoot");
        writeText (root.getChildFile ("P/A.txt"), "mine");
        const auto archive = writeArchive (drop.getChildFile ("P.zip"), { { "P\\new.txt", "new" }, { c.entry, "x" } });
        const auto before = vardextest::treeWithContents (root);

        std::atomic<double> progress { 0.0 };
        const auto result = PackArchive::unzipArchive (root, archive, progress, {});
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().endsWith (c.reason)) << result.getErrorMessage();
        EXPECT_EQ (vardextest::treeWithContents (root), before);
    }
}

// Entry names of any depth. A name whose path is longer than the system takes is refused in
// the check, with one message, before anything is written, and what that costs grows in
// proportion to the name: the heap bytes asked for are counted, not timed, so the figures are
// the same on a busy machine. A walk that builds each level's path again asks for the square
// of the depth: 100 times as much for 10 times the levels, against 10 times in proportion.
// Inside a real tree of 1,500 levels (a path the system still opens) an install writes at
// the bottom, and one that is stopped takes away only the folders and files it made there.
TEST (PackArchive, DeepEntryNamesAreRefusedWholeOrUnpackInsideARealDeepTree)
{
    const auto drop = vardextest::makeTemporaryFolder ("deepDrop");
    const auto root = vardextest::makeTemporaryFolder ("deepRoot").getChildFile ("Expansions");
    ASSERT_TRUE (root.createDirectory());
    const auto levels = [] (int count) { return "P\\" + juce::String::repeatedString ("a\\", count) + "f.txt"; };

    const auto bytesOfARefusal = [&] (int count)
    {
        const auto archive = writeArchive (drop.getChildFile ("P.zip"), { { levels (count), "x" } });
        std::atomic<double> progress { 0.0 };
        int extracted = -1;
        vardextest::AllocationCounter counter;
        const auto result = PackArchive::unzipArchive (root, archive, progress, {}, {}, &extracted);
        const auto bytes = counter.totalBytes();
        EXPECT_TRUE (result.failed()) << count;
        EXPECT_TRUE (result.getErrorMessage().contains ("longer than the system allows")) << result.getErrorMessage();
        EXPECT_LT (result.getErrorMessage().length(), 300);
        EXPECT_EQ (extracted, 0);
        EXPECT_EQ (treeOf (root).joinIntoString (","), "") << count << " levels: something was written";
        return bytes;
    };
    const auto fewer = bytesOfARefusal (2500), more = bytesOfARefusal (25000);
    EXPECT_LT ((double) more, 30.0 * (double) fewer) << "2,500 levels asked for " << fewer << " bytes, 25,000 for " << more;

    // A real tree of 1,500 levels below the pack, and entries at its bottom.
    ASSERT_TRUE (root.getChildFile ("P").createDirectory());
    const vardextest::DeepFolderChain tree (root.getChildFile ("P"), "a", 1500);
    ASSERT_TRUE (tree.isMade());
    const auto bottom = "P\\" + tree.storedLevels();
    const auto archive = writeArchive (drop.getChildFile ("P.zip"), { { bottom + "new\\deeper\\f.txt", "f" },
                                                                      { bottom + "g.txt", "g" } });
    const auto first = tree.getBottom().getChildFile ("new/deeper/f.txt");
    ASSERT_LT (first.getFullPathName().getNumBytesAsUTF8(), (size_t) PATH_MAX);

    std::atomic<double> progress { 0.0 };
    auto stopAfterFirst = [&first] { return first.exists(); };
    EXPECT_TRUE (PackArchive::unzipArchive (root, archive, progress, stopAfterFirst).failed());
    EXPECT_FALSE (tree.getBottom().getChildFile ("new").exists());
    EXPECT_TRUE (tree.getBottom().isDirectory());
    EXPECT_EQ (tree.getBottom().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    const auto result = PackArchive::unzipArchive (root, archive, progress, {});
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (first.loadFileAsString(), "f");
    EXPECT_EQ (tree.getBottom().getChildFile ("g.txt").loadFileAsString(), "g");
    tree.getBottom().getChildFile ("new").deleteRecursively(); // the chain itself takes only what lies at its bottom
}

TEST (PackName, AcceptsOneLegalComponentInsideTheRootOnly)
{
    const auto root = vardextest::makeTemporaryFolder ("names");
    struct Case { const char* name; bool valid; };
    const Case cases[] = {
        { "My Sounds", true }, { "Bass.2", true }, { "Ünïcödé Pack", true }, { "factory", true },
        { "", false }, { "   ", false }, { ".", false }, { "..", false }, { "a/b", false }, { "a\\b", false },
        { "../escape", false }, { "/abs", false }, { "C:", false }, { "what?", false }, { "star*", false },
        { "quote\"", false }, { "pipe|", false }, { "trailing.", false }, { "trailing ", false }, { "tab\there", false },
        { "~", false }, { "~root", false }, { "~Pad", false }, { "Pad~", true }, { "A ~ B", true },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (PackName::isValidPackName (c.name), c.valid) << c.name;
        const auto folder = PackName::resolvePackFolder (root, c.name);
        EXPECT_EQ (folder != juce::File(), c.valid) << c.name;
        if (c.valid)
        {
            EXPECT_EQ (folder.getParentDirectory(), root) << c.name;
        }
    }

    // A pack folder that is a link to somewhere else is not a pack folder.
    ASSERT_TRUE (vardextest::makeTemporaryFolder ("elsewhere").createSymbolicLink (root.getChildFile ("Linked"), true));
    EXPECT_EQ (PackName::resolvePackFolder (root, "Linked"), juce::File());
}

} // namespace PackArchiveTests
