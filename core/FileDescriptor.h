#pragma once

#include <juce_core/juce_core.h>

#if ! JUCE_WINDOWS
 #include <unistd.h>

namespace calvet
{
/** An open POSIX file descriptor, closed when it goes: for the walks that open a path one
    name at a time relative to the level above (openat), so that no level can be swapped for
    a link between a check and its use. */
class FileDescriptor
{
public:
    explicit FileDescriptor (int descriptor = -1) noexcept : fd (descriptor) {}
    ~FileDescriptor() { reset (-1); }
    FileDescriptor (FileDescriptor&& other) noexcept : fd (other.release()) {}
    FileDescriptor& operator= (FileDescriptor&& other) noexcept
    {
        if (this != &other)
            reset (other.release());
        return *this;
    }

    bool isOpen() const noexcept { return fd >= 0; }
    int get() const noexcept { return fd; }
    /** Gives the descriptor up without closing it: for a caller that closes it itself to see
        what close reports (a write the disk refused only shows there). */
    int release() noexcept
    {
        const int kept = fd;
        fd = -1;
        return kept;
    }

private:
    void reset (int descriptor) noexcept
    {
        if (fd >= 0)
            ::close (fd);
        fd = descriptor;
    }

    int fd;
    JUCE_DECLARE_NON_COPYABLE (FileDescriptor)
};
} // namespace calvet
#endif
