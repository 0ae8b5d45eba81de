#pragma once

#include <juce_core/juce_core.h>
#include <memory>

namespace calvet
{

/** A stream that knows whether one of its reads failed.

    A file can fail to be read to its end: the disk or the network share it is on gives a
    read error, or another program cuts it short while it is read (copying a file over it
    empties it first). Once that happened, the stream says it is exhausted, so every loop that
    reads until the end of the stream ends, and hasReadFailed() stays true, so whoever loads
    from it can tell a file that could not be read from one that really ends there: such a
    load fails as an unreadable file does. */
class CheckedInputStream : public juce::InputStream
{
public:
    /** True once a read met a read error, or found the file ending before the length it had
        when it was opened. */
    virtual bool hasReadFailed() const = 0;
};

/** True when the stream is a CheckedInputStream whose read failed; false for other streams. */
bool hasReadFailed (juce::InputStream& stream);

/** True when the file is a regular file once links are followed: not a folder, named pipe,
    device or socket. Does not open it. */
bool isRegularFile (const juce::File& file);

/** Opens a file for reading only when it is a regular file, or returns null. The stream is
    a CheckedInputStream, and skipping in it is a seek.

    Every file of the content folder, the settings files and whatever the user picks is read
    through here. A named pipe blocks its reader until some other program writes into it
    (for ever, when none does), and a device such as /dev/zero never ends; JUCE's own file
    stream opens either without a question. The file is opened without waiting and its type
    is checked on the open file itself, so what is read is what was checked. */
std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file);

/** What tells one content of a file from another without reading it: the file it is (device
    and inode), its size, and its modification and status-change times, to the nanosecond where
    the system keeps them (JUCE's own times on Linux hold whole seconds). A file written again,
    cut, replaced by another or touched has another version; one that nobody wrote to keeps it.
    A missing file's version has a size of -1. */
struct FileVersion
{
    juce::int64 device = 0, inode = 0, size = -1, modified = 0, changed = 0;

    bool operator== (const FileVersion& other) const noexcept
    {
        return device == other.device && inode == other.inode && size == other.size
               && modified == other.modified && changed == other.changed;
    }
    bool operator!= (const FileVersion& other) const noexcept { return ! operator== (other); }
};

/** The version of the file (links followed), without opening it. */
FileVersion fileVersion (const juce::File& file);

/** Reads a whole regular file of at most maxBytes bytes. Returns false, with the reason in
    `error` when one is given, for a missing or non-regular file, one larger than maxBytes
    (checked before anything is read), a failed read or a file that ends before the size it
    had when it was opened. */
bool readFileBytes (const juce::File& file, std::size_t maxBytes, juce::MemoryBlock& data,
                    juce::String* error = nullptr);

/** The text of a regular file of at most maxBytes bytes, decoded as `textFromBytes` decodes
    it; false as `readFileBytes`. */
bool readTextFile (const juce::File& file, std::size_t maxBytes, juce::String& text,
                   juce::String* error = nullptr);

} // namespace calvet
