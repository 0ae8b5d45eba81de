#pragma once

// For the tests that show a folder is left alone: a Linux inotify watch on every folder of a
// tree, which counts what the process (or anyone) does to the files there. Opening a path
// only to look at where it leads (O_PATH) is no open; reading, listing, writing or making a
// file is.
#include <juce_core/juce_core.h>
#include <map>
#include <sys/inotify.h>
#include <vector>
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
        juce::Array<juce::File> tree { folder };
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findDirectories,
                                                                juce::File::FollowSymlinks::no))
            tree.add (entry.getFile());
        for (const auto& f : tree)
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
        readEvents();
        juce::StringArray names;
        for (const auto& event : events)
            names.add (event.name.isNotEmpty() ? event.name : juce::String ("."));
        events.clear();
        return names;
    }

    /** The files (not folders) opened since the watch began, each once, by their paths. */
    juce::StringArray openedFiles()
    {
        readEvents();
        juce::StringArray paths;
        for (const auto& event : events)
            if ((event.mask & IN_OPEN) != 0 && (event.mask & IN_ISDIR) == 0 && event.name.isNotEmpty())
                paths.addIfNotAlreadyThere (event.folder.getChildFile (event.name).getFullPathName());
        events.clear();
        return paths;
    }

private:
    struct Event
    {
        uint32_t mask;
        juce::File folder;
        juce::String name;
    };

    void readEvents()
    {
        alignas (inotify_event) char buffer[16384];
        for (;;)
        {
            const auto length = ::read (descriptor, buffer, sizeof (buffer));
            if (length <= 0)
                break;
            for (const char* p = buffer; p < buffer + length;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (p);
                events.push_back ({ event->mask, folders[event->wd],
                                    event->len > 0 ? juce::String::fromUTF8 (event->name) : juce::String() });
                p += sizeof (inotify_event) + event->len;
            }
        }
    }

    void watch (const juce::File& folder)
    {
        constexpr uint32_t mask = IN_OPEN | IN_ACCESS | IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_DELETE;
        if (descriptor < 0)
            return;
        const int wd = inotify_add_watch (descriptor, folder.getFullPathName().toRawUTF8(), mask);
        if (wd >= 0)
        {
            folders[wd] = folder;
            ++watches;
        }
    }

    std::map<int, juce::File> folders; // by watch
    std::vector<Event> events;
    int descriptor = -1;
    int watches = 0;

    JUCE_DECLARE_NON_COPYABLE (FolderWatch)
};
} // namespace vardextest
