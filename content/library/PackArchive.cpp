#include "content/library/PackArchive.h"
#include "content/library/PackName.h"
#include "core/FileInput.h"
#include <climits>

namespace PackArchive
{
namespace
{
/** Sets the progress to 1 when a job leaves, by any path: the list's timer takes 1 as
    "the job is over" and clears the tile. */
struct ProgressEnd
{
    std::atomic<double>& progress;
    ~ProgressEnd() { progress.store (1.0); }
};

/** One pack file as the builder reads it: opened only when the builder reaches it (a
    pack may hold more files than a process may keep open), publishing the builder's
    progress as it starts, and failing every read once the job is asked to stop, which
    ends the builder's write at once. */
class PackFileStream final : public juce::InputStream
{
public:
    PackFileStream (const juce::File& f, const double& builderProgress, std::atomic<double>& published,
                    const StopCheck& stop)
        : file (f), localProgress (builderProgress), progress (published), shouldStop (stop) {}

    juce::int64 getTotalLength() override { return file.getSize(); }
    bool isExhausted() override { return stream != nullptr && stream->isExhausted(); }
    juce::int64 getPosition() override { return stream != nullptr ? stream->getPosition() : 0; }
    bool setPosition (juce::int64) override { return false; }

    int read (void* dest, int bytes) override
    {
        if (shouldStop && shouldStop())
            return -1;

        if (stream == nullptr)
        {
            progress.store (localProgress);
            // A named pipe or a device in the pack is not shared: the archive fails instead.
            stream = calvet::openRegularFile (file);
            if (stream == nullptr)
                return -1;
        }

        // A file that cannot be read to its end (a read error, or cut short meanwhile) fails
        // the archive at once: the builder stops at an exhausted stream and would take what it
        // read for the whole file.
        const int got = stream->read (dest, bytes);
        return calvet::hasReadFailed (*stream) ? -1 : got;
    }

private:
    juce::File file;
    const double& localProgress;
    std::atomic<double>& progress;
    const StopCheck& shouldStop;
    std::unique_ptr<juce::InputStream> stream;
};

/** What one install added to the expansions folder: the files it wrote and the folders it
    made, so that an install that does not finish takes exactly those away again and leaves
    the folder as it found it. Nothing that was there before is ever recorded. */
class InstallRecord
{
public:
    explicit InstallRecord (const juce::File& expansionsRoot) : root (expansionsRoot) {}

    /** Notes the folders missing on the way from the root down to folder, before the
        unpacking makes them; noteMadeFolders() then records those that it made. folder lies
        below the root by its name (a checked entry name: relative, no ".."), so the walk up
        ends at the root, or sooner at the first folder that is there. */
    void noteMissingFolders (const juce::File& folder)
    {
        missing.clearQuick();
        const int rootLength = root.getFullPathName().length();
        for (auto f = folder; f.getFullPathName().length() > rootLength && ! f.exists(); f = f.getParentDirectory())
            missing.add (f); // deepest first
    }

    void noteMadeFolders()
    {
        for (int i = missing.size(); --i >= 0;)
            if (missing.getReference (i).isDirectory())
                folders.add (missing.getReference (i));
        missing.clearQuick();
    }

    void noteWrittenFile (const juce::File& file) { files.add (file); }

    /** Removes what the install added: its files, then its folders, deepest first. A folder
        is removed only while empty, so anything another program put there meanwhile stays. */
    void undo()
    {
        for (const auto& f : files)
            f.deleteFile();
        for (int i = folders.size(); --i >= 0;)
            folders.getReference (i).deleteFile();
        files.clearQuick();
        folders.clearQuick();
    }

private:
    const juce::File root;
    juce::Array<juce::File> missing, folders, files;
};

bool stopped (const StopCheck& shouldStop) { return shouldStop && shouldStop(); }

juce::Result stoppedResult() { return juce::Result::fail ("The job was stopped before it finished."); }

juce::String megabytes (juce::int64 bytes) { return juce::String ((double) bytes / (1024.0 * 1024.0), 0) + " MB"; }

bool isFolderEntry (const juce::String& name) { return name.endsWithChar ('/') || name.endsWithChar ('\\'); }

/** Reads an entry's data as it would be written, without writing it, and counts the
    bytes: a deflated entry may unpack to far more than its recorded size, and a truncated
    one to less, and neither shows before the data is read. */
juce::Result checkEntryData (juce::ZipFile& zip, int index, const juce::ZipFile::ZipEntry& entry,
                             juce::int64& total, const Limits& limits, const StopCheck& shouldStop)
{
    const auto damaged = juce::Result::fail ("The archive is truncated or damaged: the entry \"" + entry.filename
                                             + "\" does not hold the data the archive records for it.");

    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
    if (in == nullptr)
        return damaged;

    juce::HeapBlock<char> buffer (65536);
    juce::int64 count = 0;
    for (;;)
    {
        if (stopped (shouldStop))
            return stoppedResult();

        const int got = in->read (buffer, 65536);
        if (got <= 0)
            break;

        count += got;
        total += got;
        if (count > entry.uncompressedSize)
            return damaged;
        if (total > limits.maxTotalBytes)
            return juce::Result::fail ("The archive unpacks to more than " + megabytes (limits.maxTotalBytes)
                                       + " and was not installed.");
    }
    return count == entry.uncompressedSize ? juce::Result::ok() : damaged;
}
} // namespace

const juce::StringArray& standardSubFolders()
{
    static const juce::StringArray names { "Presets", "Mod Env", "Sequencer", "Skins", "Samples", "Wavetables", "LFOs" };
    return names;
}

bool makeStandardSubFolders (const juce::File& packFolder)
{
    packFolder.createDirectory();
    for (const auto& name : standardSubFolders())
        packFolder.getChildFile (name).createDirectory();
    return packFolder.isDirectory();
}

juce::File archiveFor (const juce::File& root, const juce::String& packName)
{
    return root.getChildFile (packName + ".vardexExpansion");
}

bool isContainedEntryName (const juce::String& name)
{
    if (name.startsWithChar ('/') || name.startsWithChar ('\\') || (name.length() >= 2 && name[1] == ':'))
        return false;

    juce::StringArray parts;
    parts.addTokens (name, "/\\", {});
    return ! parts.contains ("..");
}

juce::Result zipPack (const juce::File& root, const juce::String& packName,
                      std::atomic<double>& progress, const StopCheck& shouldStop)
{
    progress.store (0.0);
    ProgressEnd end { progress };

    const auto packFolder = PackName::resolvePackFolder (root, packName);
    if (packFolder == juce::File())
        return juce::Result::fail ("\"" + packName + "\" is not a sound-pack name that can be archived.");

    juce::Array<juce::File> files;
    if (packFolder.isDirectory())
    {
        for (const auto& entry : juce::RangedDirectoryIterator (packFolder, true, "*", juce::File::findFiles,
                                                                juce::File::FollowSymlinks::no))
        {
            // A link could lead anywhere on the disk: only the pack's own files are shared.
            bool throughLink = false;
            for (auto f = entry.getFile(); f != packFolder && ! throughLink; f = f.getParentDirectory())
                throughLink = f.isSymbolicLink();
            if (! throughLink)
                files.add (entry.getFile());
        }
    }
    files.sort(); // the same pack gives the same archive on every system

    double builderProgress = 0.0;
    juce::ZipFile::Builder builder;
    for (const auto& file : files)
        builder.addEntry (new PackFileStream (file, builderProgress, progress, shouldStop), 0,
                          file.getRelativePathFrom (root).replaceCharacter ('/', '\\'),
                          file.getLastModificationTime());

    const auto archive = archiveFor (root, packName);
    juce::TemporaryFile temporary (archive);
    {
        juce::FileOutputStream out (temporary.getFile(), 16384);
        if (! out.openedOk())
            return juce::Result::fail ("The archive could not be written to " + archive.getFullPathName() + ": "
                                       + out.getStatus().getErrorMessage());

        const bool written = builder.writeToStream (out, &builderProgress);
        out.flush();

        if (stopped (shouldStop))
            return stoppedResult();
        if (! written)
            return juce::Result::fail ("A file of the sound pack \"" + packName + "\" could not be read; no archive was written.");
        if (out.getStatus().failed())
            return juce::Result::fail ("The archive could not be written to " + archive.getFullPathName() + ": "
                                       + out.getStatus().getErrorMessage());
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("The archive could not be moved into place at " + archive.getFullPathName() + ".");

    return juce::Result::ok();
}

juce::Result unzipArchive (const juce::File& root, const juce::File& archive,
                           std::atomic<double>& progress, const StopCheck& shouldStop,
                           const Limits& limits, int* extracted)
{
    progress.store (0.0);
    ProgressEnd end { progress };
    if (extracted != nullptr)
        *extracted = 0;

    const auto archiveName = archive.getFileName();
    const auto packFolder = PackName::resolvePackFolder (root, archive.getFileNameWithoutExtension());
    if (packFolder == juce::File())
        return juce::Result::fail ("\"" + archiveName + "\" is not named like a sound pack and was not installed.");

    if (! archive.existsAsFile())
        return juce::Result::fail ("The archive \"" + archiveName + "\" was not found.");

    auto archiveStream = calvet::openRegularFile (archive);
    if (archiveStream == nullptr)
        return juce::Result::fail ("\"" + archiveName + "\" is not a regular file and was not installed.");

    // The archive can stop being readable at any byte (a read error, or another program
    // replacing it meanwhile): every step after a read looks at the stream.
    auto& archiveInput = *archiveStream;
    const auto readFailed = [&archiveInput] { return calvet::hasReadFailed (archiveInput); };
    const auto unreadable = "\"" + archiveName + "\" could not be read to its end (a read error, or the file changed while it was read).";
    const auto nothingInstalled = juce::Result::fail (unreadable + " Nothing was installed.");

    juce::ZipFile zip (archiveStream.release(), true);
    const int count = zip.getNumEntries();
    if (readFailed())
        return nothingInstalled;
    if (count == 0)
        return juce::Result::fail ("\"" + archiveName + "\" is not a readable archive: it is empty, truncated or damaged.");
    if (count > limits.maxEntries)
        return juce::Result::fail ("\"" + archiveName + "\" holds more than " + juce::String (limits.maxEntries)
                                   + " entries and was not installed.");

    // The whole archive is checked before the first byte is written.
    juce::int64 declared = 0;
    const auto rootPathBytes = root.getFullPathName().getNumBytesAsUTF8();
    for (int i = 0; i < count; ++i)
    {
        const auto& entry = *zip.getEntry (i);
        if (entry.filename.isEmpty())
            continue;
        if (! isContainedEntryName (entry.filename))
            return juce::Result::fail ("\"" + archiveName + "\" holds the entry \"" + entry.filename
                                       + "\", which would be written outside the sound-pack folder; nothing was installed.");
        if (entry.isSymbolicLink)
            return juce::Result::fail ("\"" + archiveName + "\" holds the symbolic link \"" + entry.filename
                                       + "\"; archives with links are not installed.");
        // A path longer than the system takes can never be written. Refused here, before the
        // unpacking would make the thousands of folders of such a name one level at a time,
        // each step reading the whole path again.
        if (rootPathBytes + 1 + entry.filename.getNumBytesAsUTF8() >= (size_t) PATH_MAX)
            return juce::Result::fail ("\"" + archiveName + "\" holds the entry \"" + entry.filename.substring (0, 60)
                                       + "...\", whose path is longer than the system allows; nothing was installed.");
        declared += entry.uncompressedSize;
        if (declared > limits.maxTotalBytes)
            return juce::Result::fail ("\"" + archiveName + "\" unpacks to more than " + megabytes (limits.maxTotalBytes)
                                       + " and was not installed.");
    }

    juce::int64 total = 0;
    for (int i = 0; i < count; ++i)
    {
        const auto& entry = *zip.getEntry (i);
        if (entry.filename.isNotEmpty() && ! isFolderEntry (entry.filename))
            if (auto checked = checkEntryData (zip, i, entry, total, limits, shouldStop); checked.failed())
                return readFailed() ? nothingInstalled : checked;
        progress.store (0.5 * (i + 1) / count);
    }

    // Nothing of an install that does not finish stays behind: a half pack would show as a
    // pack, and the same archive dropped again would then be taken for one that is installed.
    InstallRecord record (root);
    auto result = juce::Result::ok();
    int written = 0;
    for (int i = 0; i < count; ++i)
    {
        if (stopped (shouldStop))
        {
            result = juce::Result::fail (stoppedResult().getErrorMessage() + " Nothing was installed.");
            break;
        }

        const auto& entry = *zip.getEntry (i);
        const auto target = root.getChildFile (entry.filename.replaceCharacter ('\\', '/'));
        const bool existed = target.exists();
        record.noteMissingFolders (isFolderEntry (entry.filename) ? target : target.getParentDirectory());

        // JUCE's own check keeps every target inside root and refuses parents that are links.
        const auto outcome = zip.uncompressEntry (i, root, juce::ZipFile::OverwriteFiles::no,
                                                  juce::ZipFile::FollowSymlinks::no);
        record.noteMadeFolders();
        const bool wroteFile = ! existed && target.existsAsFile();
        if (wroteFile)
            record.noteWrittenFile (target);

        if (outcome.failed())
        {
            result = juce::Result::fail ("Installing \"" + archiveName + "\" stopped at \"" + entry.filename
                                         + "\": " + outcome.getErrorMessage() + " Nothing was installed.");
            break;
        }

        // JUCE writes what the entry's stream gives and checks neither the read nor the write:
        // a file the archive stopped giving (or the disk stopped taking) part way is no file of
        // the pack, and an archive that failed to be read at all is no archive to trust.
        if (readFailed())
        {
            result = nothingInstalled;
            break;
        }
        if (wroteFile && target.getSize() != entry.uncompressedSize)
        {
            result = juce::Result::fail ("Installing \"" + archiveName + "\" stopped at \"" + entry.filename
                                         + "\": the file could not be written whole. Nothing was installed.");
            break;
        }
        if (wroteFile)
            ++written;

        progress.store (0.5 + 0.5 * (i + 1) / count);
    }

    if (result.failed())
    {
        record.undo();
        written = 0;
    }
    else if (written > 0)
    {
        makeStandardSubFolders (packFolder);
    }

    if (extracted != nullptr)
        *extracted = written;

    return result;
}
} // namespace PackArchive
