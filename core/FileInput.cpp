#include "core/FileInput.h"
#include "core/XmlText.h"

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace calvet
{

bool hasReadFailed (juce::InputStream& stream)
{
    const auto* checked = dynamic_cast<const CheckedInputStream*> (&stream);
    return checked != nullptr && checked->hasReadFailed();
}

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
namespace
{
/** A read-only stream over a file descriptor that was checked to be a regular file. Its
    length is the file's size at the open: a read error, or a read finding the end before that
    length, marks the stream failed and exhausted for good. Reads after that still go to the
    file (a reader that moves back gets what is there), but the stream stays failed. */
class RegularFileInputStream final : public CheckedInputStream
{
public:
    RegularFileInputStream (int descriptor, juce::int64 size) : fd (descriptor), length (size) {}
    ~RegularFileInputStream() override { ::close (fd); }

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return failed || position >= length; }
    juce::int64 getPosition() override { return position; }
    bool hasReadFailed() const override { return failed; }

    bool setPosition (juce::int64 newPosition) override
    {
        // Readers set the position before every read: only a move costs a system call.
        if (newPosition == position)
            return true;
        if (newPosition < 0 || ::lseek (fd, (off_t) newPosition, SEEK_SET) < 0)
            return false;
        position = newPosition;
        return true;
    }

    /** A seek, stopping at the end as a skip by reading does (JUCE's reads the bytes, and
        never ends on a stream whose reads fail). */
    void skipNextBytes (juce::int64 numBytesToSkip) override
    {
        if (numBytesToSkip > 0 && position < length)
            setPosition (juce::jmin (length, position + numBytesToSkip));
    }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        // Readers take a short read for the end of the file and never ask again, so the
        // bytes asked for are read until they are all there, the file gives none, or its
        // end at the open is reached.
        int done = 0;
        while (done < maxBytesToRead)
        {
            ssize_t got;
            do
                got = ::read (fd, static_cast<char*> (destBuffer) + done, (size_t) (maxBytesToRead - done));
            while (got < 0 && errno == EINTR);

            // A regular file gives no bytes only at its end: before the length it had at
            // the open, it was cut short since.
            if (got < 0 || (got == 0 && position < length))
                failed = true;
            if (got <= 0)
                break;

            done += (int) got;
            position += got;
            if (position >= length)
                break;
        }
        return done;
    }

private:
    const int fd;
    const juce::int64 length;
    juce::int64 position = 0;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE (RegularFileInputStream)
};
} // namespace

bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    const auto path = file.getFullPathName();
    return path.isNotEmpty() && ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return nullptr;

    // Without O_NONBLOCK, opening a named pipe waits for a writer.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;

    struct stat info {};
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (fd);
        return nullptr;
    }

    // Regular files ignore the flag, but reads are meant to wait for the disk.
    if (const int flags = ::fcntl (fd, F_GETFL); flags >= 0)
        ::fcntl (fd, F_SETFL, flags & ~O_NONBLOCK);

    return std::make_unique<RegularFileInputStream> (fd, (juce::int64) info.st_size);
}

FileVersion fileVersion (const juce::File& file)
{
    FileVersion version;
    struct stat info {};
    const auto path = file.getFullPathName();
    if (path.isEmpty() || ::stat (path.toRawUTF8(), &info) != 0)
        return version;

   #if JUCE_MAC || JUCE_BSD
    const auto& modified = info.st_mtimespec;
    const auto& changed = info.st_ctimespec;
   #else
    const auto& modified = info.st_mtim;
    const auto& changed = info.st_ctim;
   #endif
    version.device = (juce::int64) info.st_dev;
    version.inode = (juce::int64) info.st_ino;
    version.size = (juce::int64) info.st_size;
    version.modified = (juce::int64) modified.tv_sec * 1000000000 + (juce::int64) modified.tv_nsec;
    version.changed = (juce::int64) changed.tv_sec * 1000000000 + (juce::int64) changed.tv_nsec;
    return version;
}
#else
bool isRegularFile (const juce::File& file)
{
    return file.existsAsFile();
}

std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return nullptr;
    auto stream = file.createInputStream();
    return stream != nullptr ? std::unique_ptr<juce::InputStream> (std::move (stream)) : nullptr;
}

FileVersion fileVersion (const juce::File& file)
{
    FileVersion version;
    if (! file.exists())
        return version;
    version.size = file.getSize();
    version.modified = file.getLastModificationTime().toMilliseconds();
    version.changed = file.getCreationTime().toMilliseconds();
    return version;
}
#endif

bool readFileBytes (const juce::File& file, std::size_t maxBytes, juce::MemoryBlock& data, juce::String* error)
{
    auto fail = [error] (const juce::String& reason)
    {
        if (error != nullptr)
            *error = reason;
        return false;
    };

    data.reset();
    if (! file.exists())
        return fail ("file not found: " + file.getFullPathName());

    auto stream = openRegularFile (file);
    if (stream == nullptr)
        return fail ("not a regular file: " + file.getFullPathName());

    const auto size = stream->getTotalLength();
    if (size < 0 || (juce::uint64) size > (juce::uint64) maxBytes)
        return fail ("file larger than " + juce::String ((juce::uint64) maxBytes) + " bytes: " + file.getFullPathName());

    // Only the size found at the open is read, so a file that grows meanwhile stays
    // within the limit.
    data.setSize ((size_t) size);
    juce::int64 done = 0;
    while (done < size)
    {
        const auto chunk = (int) juce::jmin ((juce::int64) (1 << 24), size - done);
        const int got = stream->read (static_cast<char*> (data.getData()) + done, chunk);
        if (got <= 0)
            return fail ("could not read " + file.getFullPathName());
        done += got;
    }

    if (error != nullptr)
        error->clear();
    return true;
}

bool readTextFile (const juce::File& file, std::size_t maxBytes, juce::String& text, juce::String* error)
{
    text.clear();
    juce::MemoryBlock data;
    if (! readFileBytes (file, maxBytes, data, error))
        return false;
    text = textFromBytes (data.getData(), data.getSize());
    return true;
}

} // namespace calvet
