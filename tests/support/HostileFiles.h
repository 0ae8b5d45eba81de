#pragma once

#include <juce_core/juce_core.h>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace vardextest
{
/** Makes a named pipe at the file's place (replacing nothing): true when made. */
inline bool makeNamedPipe (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    return ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
}

/** Makes the file a symbolic link to /dev/zero, which never ends. */
inline bool makeEndlessDeviceLink (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    return juce::File ("/dev/zero").createSymbolicLink (file, true);
}

/** Makes a sparse regular file of that many bytes (no disk space is used). */
inline bool makeSparseFile (const juce::File& file, juce::int64 bytes)
{
    file.getParentDirectory().createDirectory();
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    if (fd < 0)
        return false;
    const bool sized = ::ftruncate (fd, (off_t) bytes) == 0;
    ::close (fd);
    return sized;
}

/** Runs the call on another thread. When it has not returned after the timeout (a reader
    waiting for a named pipe's writer), every pipe given is opened for writing once, which
    releases such a reader, and false is returned once the call has ended: a test that
    regresses fails instead of hanging. */
inline bool finishesWithin (std::chrono::milliseconds timeout, const juce::Array<juce::File>& pipes,
                            const std::function<void()>& call)
{
    auto pending = std::async (std::launch::async, call);
    if (pending.wait_for (timeout) == std::future_status::ready)
        return true;

    while (pending.wait_for (std::chrono::milliseconds (50)) != std::future_status::ready)
        for (const auto& pipe : pipes)
            if (const int writer = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK); writer >= 0)
                ::close (writer);
    return false;
}
} // namespace vardextest
