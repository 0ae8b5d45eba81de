#pragma once

// For the tests that show a folder is left alone: a Linux inotify watch on every folder of a
// tree, which counts what the process (or anyone) does to the files there. Opening a path
// only to look at where it leads (O_PATH) is no open; reading, listing, writing or making a
// file is.
#include <juce_core/juce_core.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace vardextest
{
class FolderWatch
{
public:
    /** Watches folder and every folder below it (not through links) from now on. */
    explicit FolderWatch (const juce::File& folder)
        : descriptor (inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
    {
        // Listed before any watch begins: the listing itself opens the folders.
        juce::Array<juce::File> folders { folder };
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findDirectories,
                                                                juce::File::FollowSymlinks::no))
            folders.add (entry.getFile());
        for (const auto& f : folders)
            watch (f);
    }

    ~FolderWatch()
    {
        if (descriptor >= 0)
            ::close (descriptor);
    }

    bool isWatching() const noexcept { return descriptor >= 0 && watches > 0; }

    /** The names of what was opened, read, listed, made, changed or removed since the watch
        began (a folder listed shows as the folder's own name, or "." for the top folder). */
    juce::StringArray touched()
    {
        juce::StringArray names;
        alignas (inotify_event) char buffer[16384];
        for (;;)
        {
            const auto length = ::read (descriptor, buffer, sizeof (buffer));
            if (length <= 0)
                break;
            for (const char* p = buffer; p < buffer + length;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (p);
                names.add (event->len > 0 ? juce::String::fromUTF8 (event->name) : juce::String ("."));
                p += sizeof (inotify_event) + event->len;
            }
        }
        return names;
    }

private:
    void watch (const juce::File& folder)
    {
        constexpr uint32_t mask = IN_OPEN | IN_ACCESS | IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_DELETE;
        if (descriptor >= 0 && inotify_add_watch (descriptor, folder.getFullPathName().toRawUTF8(), mask) >= 0)
            ++watches;
    }

    int descriptor = -1;
    int watches = 0;

    JUCE_DECLARE_NON_COPYABLE (FolderWatch)
};
} // namespace vardextest
