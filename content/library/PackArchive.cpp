#include "content/library/PackArchive.h"
#include "content/library/PackName.h"
#include "core/FileDescriptor.h"
#include "core/FileInput.h"
#include <climits>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <cerrno>
 #include <cstring>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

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

/** An error text as a sentence: a system's or JUCE's text has no full stop, and the message
    goes on after it. */
juce::String asSentence (const juce::String& text)
{
    const auto trimmed = text.trimEnd();
    return trimmed.endsWithChar ('.') || trimmed.endsWithChar ('!') || trimmed.endsWithChar ('?') ? trimmed : trimmed + ".";
}

/** The names an entry's path is made of, "." parts left out: the separator may be either. */
juce::StringArray partsOf (const juce::String& entryName)
{
    juce::StringArray parts;
    parts.addTokens (entryName, "/\\", {});
    parts.removeEmptyStrings (false);
    parts.removeString (".");
    return parts;
}

/** What became of one entry in the write pass. */
struct EntryOutcome
{
    /** Why the entry could not be written, as a sentence without its full stop; empty when it
        was written or kept as it was. */
    juce::String failure;
    bool wroteFile = false;
};

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
juce::String systemError (int error) { return juce::String::fromUTF8 (std::strerror (error)); }

/** Which file or folder a name leads to: the same one for as long as it exists, wherever it is
    moved, and never another that takes its name. */
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;

    bool operator== (const FileIdentity& other) const noexcept { return device == other.device && inode == other.inode; }
};

bool identityOf (int descriptor, FileIdentity& identity)
{
    struct stat info {};
    if (::fstat (descriptor, &info) != 0)
        return false;
    identity = { info.st_dev, info.st_ino };
    return true;
}

/** Writes the entries of one install below the expansions folder, one name at a time from
    the folder opened once: each folder on the way is opened without following a link (one
    that is a link fails the entry), made when missing, and the file itself is created only
    where nothing is, not even a link (O_CREAT | O_EXCL never follows a last link and never
    opens what is there). So nothing is ever written through a link, whenever it appeared,
    and what the install notes as made is exactly what it made.

    An install that does not finish takes away what it made (undo) the same way: from the
    folder opened at the start, one name at a time and never through a link, and only the very
    file or folder it made (by its identity) in the very folder it made it in. A path string
    is never used for it: JUCE reads one that starts with "~" as a home folder, and a folder
    swapped for a link meanwhile would lead a path anywhere. */
class EntryWriter
{
public:
    explicit EntryWriter (const juce::File& expansionsRoot)
    {
        expansionsRoot.createDirectory();
        rootFolder = calvet::FileDescriptor (::open (expansionsRoot.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (! rootFolder.isOpen())
            openError = "the sound-pack folder could not be opened: " + systemError (errno);
    }

    /** Why nothing can be written at all; empty when the folder is open. */
    const juce::String& getOpenError() const noexcept { return openError; }

    EntryOutcome write (juce::ZipFile& zip, int index, const juce::ZipFile::ZipEntry& entry, bool isFolder)
    {
        const auto parts = partsOf (entry.filename);
        if (parts.isEmpty())
            return {};

        int at = rootFolder.get();
        calvet::FileDescriptor held;
        juce::String relative;
        const int folders = isFolder ? parts.size() : parts.size() - 1;
        for (int i = 0; i < folders; ++i)
        {
            const char* const name = parts[i].toRawUTF8();
            relative << (i > 0 ? "/" : "") << parts[i];

            calvet::FileDescriptor below (::openat (at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            bool madeHere = false;
            if (! below.isOpen() && errno == ENOENT)
            {
                if (::mkdirat (at, name, 0777) == 0)
                    madeHere = true;
                else if (const int error = errno; error != EEXIST)
                    return { "the folder \"" + relative + "\" could not be made: " + systemError (error) };
                below = calvet::FileDescriptor (::openat (at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            }

            if (! below.isOpen())
            {
                const int error = errno;
                // A folder this install made and can no longer open is still noted, by what the
                // name holds now only if that is a folder: undo removes it only while it is the same.
                if (madeHere)
                    noteMade (parts, i + 1, at, true);
                struct stat info {};
                if (::fstatat (at, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK (info.st_mode))
                {
                    // A folder entry's own path that is a link is kept, as an existing file is;
                    // a link on the way to a file is never written through.
                    if (isFolder && i == folders - 1)
                        return {};
                    return { "the folder \"" + relative + "\" is a link, and an install writes nothing through links" };
                }
                return { "the folder \"" + relative + "\" could not be made: " + systemError (error) };
            }
            if (madeHere)
                noteMade (parts, i + 1, at, true, below.get());
            held = std::move (below);
            at = held.get();
        }

        if (isFolder)
            return {};

        // Whatever is at the file's place (a file, a folder, a link of any kind, even one that
        // leads nowhere) is the user's and stays as it is.
        const auto& fileName = parts[parts.size() - 1];
        calvet::FileDescriptor file (::openat (at, fileName.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (! file.isOpen())
        {
            const int error = errno;
            if (error == EEXIST)
                return {};
            return { "the file could not be made: " + systemError (error) };
        }
        noteMade (parts, parts.size(), at, false, file.get());

        EntryOutcome outcome;
        outcome.wroteFile = true;
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
        if (in == nullptr)
        {
            outcome.failure = "the archive's data for it could not be read";
            return outcome;
        }

        // A disk that stops taking the file part way (full, over a quota or a size limit) fails
        // the write: the bytes written are counted and must be all the entry holds.
        juce::int64 total = 0;
        int error = 0;
        juce::HeapBlock<char> buffer (65536);
        for (int got; error == 0 && (got = in->read (buffer, 65536)) > 0;)
        {
            for (int done = 0; done < got;)
            {
                const auto n = ::write (file.get(), buffer + done, (size_t) (got - done));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                {
                    error = n < 0 ? errno : EIO;
                    break;
                }
                done += (int) n;
                total += n;
            }
        }

        const auto millis = entry.fileTime.toMilliseconds();
        const struct timespec times[2] = { { (time_t) (millis / 1000), (long) (millis % 1000) * 1000000 },
                                           { (time_t) (millis / 1000), (long) (millis % 1000) * 1000000 } };
        if (millis > 0)
            ::futimens (file.get(), times);

        if (::close (file.release()) != 0 && error == 0)
            error = errno;
        if (error != 0)
            outcome.failure = "the file could not be written whole: " + systemError (error);
        else if (total != entry.uncompressedSize)
            outcome.failure = "the file could not be written whole";
        return outcome;
    }

    /** Removes what this install made, the latest first (so a folder's files before the folder):
        a file only while its name in the folder it was made in still holds it, a folder only
        then and only while empty, so anything another program put there meanwhile stays. A
        folder on the way that is now a link, or another folder, ends the walk for that item:
        what lies beyond is no longer where the install put it. */
    void undo()
    {
        calvet::FileDescriptor parent;
        juce::StringArray parentParts;
        bool parentOpen = false;
        for (auto made = madeItems.rbegin(); made != madeItems.rend(); ++made)
        {
            const auto folderParts = juce::StringArray (made->parts.begin(), made->parts.size() - 1);
            if (! parentOpen || folderParts != parentParts)
            {
                parentParts = folderParts;
                parent = openFolder (folderParts);
                parentOpen = true;
            }
            const int at = folderParts.isEmpty() ? rootFolder.get() : parent.get();
            FileIdentity folderNow;
            if (at < 0 || ! identityOf (at, folderNow) || ! (folderNow == made->folder))
                continue;

            const auto leaf = made->parts[made->parts.size() - 1];
            const char* const name = leaf.toRawUTF8();
            struct stat info {};
            if (::fstatat (at, name, &info, AT_SYMLINK_NOFOLLOW) != 0
                || ! (FileIdentity { info.st_dev, info.st_ino } == made->self)
                || (made->isFolder ? ! S_ISDIR (info.st_mode) : ! S_ISREG (info.st_mode)))
                continue;
            ::unlinkat (at, name, made->isFolder ? AT_REMOVEDIR : 0);
        }
        madeItems.clear();
    }

private:
    struct MadeItem
    {
        juce::StringArray parts; // from the expansions folder down to the item's own name
        FileIdentity folder;     // the folder it was made in
        FileIdentity self;
        bool isFolder = false;
    };

    /** Notes the first count parts of parts as made in the folder open at `at`; opened is the
        made item's own descriptor, or -1 to take it by its name. */
    void noteMade (const juce::StringArray& parts, int count, int at, bool isFolder, int opened = -1)
    {
        MadeItem item { juce::StringArray (parts.begin(), count), {}, {}, isFolder };
        struct stat info {};
        const bool known = identityOf (at, item.folder)
                           && (opened >= 0 ? identityOf (opened, item.self)
                                           : ::fstatat (at, item.parts[count - 1].toRawUTF8(), &info, AT_SYMLINK_NOFOLLOW) == 0
                                                 && S_ISDIR (info.st_mode));
        if (opened < 0 && known)
            item.self = { info.st_dev, info.st_ino };
        if (known)
            madeItems.push_back (std::move (item));
    }

    /** The folder of these names below the expansions folder, each opened without following a
        link; not open when one is missing or a link. */
    calvet::FileDescriptor openFolder (const juce::StringArray& names) const
    {
        calvet::FileDescriptor folder;
        int at = rootFolder.get();
        for (const auto& name : names)
        {
            folder = calvet::FileDescriptor (::openat (at, name.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (! folder.isOpen())
                return calvet::FileDescriptor();
            at = folder.get();
        }
        return folder;
    }

    calvet::FileDescriptor rootFolder;
    juce::String openError;
    std::vector<MadeItem> madeItems;
};
#else
/** Writes the entries of one install below the expansions folder with JUCE's files: each
    folder on the way that is a link fails the entry, and a file is written only where
    nothing is, not even a link. Unlike the descriptor walk above, it looks before it writes,
    so a link or file that appears between the look and the write is not seen. */
class EntryWriter
{
public:
    explicit EntryWriter (const juce::File& expansionsRoot)
        : root (expansionsRoot)
    {
        root.createDirectory();
        if (! root.isDirectory())
            openError = "the sound-pack folder could not be opened";
    }

    const juce::String& getOpenError() const noexcept { return openError; }

    EntryOutcome write (juce::ZipFile& zip, int index, const juce::ZipFile::ZipEntry& entry, bool isFolder)
    {
        const auto parts = partsOf (entry.filename);
        if (parts.isEmpty())
            return {};

        auto place = root;
        const int folders = isFolder ? parts.size() : parts.size() - 1;
        for (int i = 0; i < folders; ++i)
        {
            place = place.getChildFile (parts[i]);
            if (place.isSymbolicLink())
            {
                if (isFolder && i == folders - 1)
                    return {};
                return { "the folder \"" + place.getRelativePathFrom (root) + "\" is a link, and an install writes nothing through links" };
            }
            if (! place.exists())
            {
                if (const auto made = place.createDirectory(); made.failed())
                    return { "the folder \"" + place.getRelativePathFrom (root) + "\" could not be made: " + made.getErrorMessage() };
                madeFolders.add (place);
            }
            else if (! place.isDirectory())
            {
                return { "the folder \"" + place.getRelativePathFrom (root) + "\" could not be made: a file has its name" };
            }
        }

        if (isFolder)
            return {};

        const auto target = place.getChildFile (parts[parts.size() - 1]);
        if (target.exists() || target.isSymbolicLink())
            return {};

        EntryOutcome outcome;
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
        if (in == nullptr)
            return { "the archive's data for it could not be read" };

        juce::int64 total = 0;
        {
            juce::FileOutputStream out (target);
            if (out.failedToOpen())
                return { "the file could not be made: " + out.getStatus().getErrorMessage() };
            writtenFiles.add (target);
            outcome.wroteFile = true;
            juce::HeapBlock<char> buffer (65536);
            for (int got; out.getStatus().wasOk() && (got = in->read (buffer, 65536)) > 0;)
                if (out.write (buffer, (size_t) got))
                    total += got;
            out.flush();
            if (out.getStatus().failed())
            {
                outcome.failure = "the file could not be written whole: " + out.getStatus().getErrorMessage();
                return outcome;
            }
        }
        if (total != entry.uncompressedSize || target.getSize() != total)
            outcome.failure = "the file could not be written whole";
        else
            target.setLastModificationTime (entry.fileTime);
        return outcome;
    }

    /** Removes what this install made: its files, then its folders, deepest first, each folder
        only while empty. */
    void undo()
    {
        for (const auto& f : writtenFiles)
            f.deleteFile();
        for (int i = madeFolders.size(); --i >= 0;)
            madeFolders.getReference (i).deleteFile();
        writtenFiles.clearQuick();
        madeFolders.clearQuick();
    }

private:
    const juce::File root;
    juce::String openError;
    juce::Array<juce::File> madeFolders, writtenFiles;
};
#endif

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
    if (! PackName::isValidPackName (archive.getFileNameWithoutExtension()))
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
        // A pack folder whose name begins with "~" would be written inside, but much of what
        // reads packs later (JUCE's own paths among it) takes such a name for a home folder.
        if (partsOf (entry.filename)[0].startsWithChar ('~'))
            return juce::Result::fail ("\"" + archiveName + "\" holds the entry \"" + entry.filename
                                       + "\", whose first name begins with \"~\", which names a home folder; nothing was installed.");
        if (entry.isSymbolicLink)
            return juce::Result::fail ("\"" + archiveName + "\" holds the symbolic link \"" + entry.filename
                                       + "\"; archives with links are not installed.");
        // A path longer than the system takes can never be written. Refused here, before the
        // unpacking would make the thousands of folders of such a name only to fail at its end.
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
    EntryWriter writer (root);
    if (writer.getOpenError().isNotEmpty())
        return juce::Result::fail ("\"" + archiveName + "\" was not installed: " + asSentence (writer.getOpenError()));

    auto result = juce::Result::ok();
    int written = 0;
    juce::StringArray packsWritten;
    for (int i = 0; i < count; ++i)
    {
        if (stopped (shouldStop))
        {
            result = juce::Result::fail (stoppedResult().getErrorMessage() + " Nothing was installed.");
            break;
        }

        const auto& entry = *zip.getEntry (i);
        const auto outcome = writer.write (zip, i, entry, isFolderEntry (entry.filename));

        // The entry's data can stop being readable part way: that is what the user is told,
        // not that the file came out short.
        if (readFailed())
        {
            result = nothingInstalled;
            break;
        }
        if (outcome.failure.isNotEmpty())
        {
            result = juce::Result::fail ("Installing \"" + archiveName + "\" stopped at \"" + entry.filename
                                         + "\": " + asSentence (outcome.failure) + " Nothing was installed.");
            break;
        }
        if (outcome.wroteFile)
        {
            ++written;
            // The pack a file was written into: the folder at the top of its path.
            if (const auto parts = partsOf (entry.filename); parts.size() > 1)
                packsWritten.addIfNotAlreadyThere (parts[0]);
        }

        progress.store (0.5 + 0.5 * (i + 1) / count);
    }

    if (result.failed())
    {
        writer.undo();
        written = 0;
    }
    else
    {
        // Only the packs the archive's files went into get the standard folders: the archive's
        // own name may differ (a second download of "Night Drive" is "Night Drive 2") and
        // names no pack of its entries.
        for (const auto& name : packsWritten)
            if (const auto pack = PackName::resolvePackFolder (root, name); pack != juce::File())
                makeStandardSubFolders (pack);
    }

    if (extracted != nullptr)
        *extracted = written;

    return result;
}
} // namespace PackArchive
