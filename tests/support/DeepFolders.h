#pragma once

#include <juce_core/juce_core.h>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace vardextest
{
/** Removes everything inside the open folder (a few entries and shallow folders: what a
    test puts at the bottom of a deep chain), one name at a time relative to it. */
inline void removeContentsOf (int folder)
{
    const int listing = ::openat (folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* dir = ::fdopendir (listing);
    if (dir == nullptr)
    {
        ::close (listing);
        return;
    }

    juce::StringArray names;
    while (const auto* entry = ::readdir (dir))
        if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
            names.add (juce::String::fromUTF8 (entry->d_name));
    ::closedir (dir);

    for (const auto& name : names)
    {
        struct stat info {};
        if (::fstatat (folder, name.toRawUTF8(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR (info.st_mode))
        {
            const int inner = ::openat (folder, name.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner >= 0)
            {
                removeContentsOf (inner);
                ::close (inner);
            }
            ::unlinkat (folder, name.toRawUTF8(), AT_REMOVEDIR);
        }
        else
        {
            ::unlinkat (folder, name.toRawUTF8(), 0);
        }
    }
}

/** A chain of real folders, each named levelName, levels deep below parentFolder. It is made
    and removed one level at a time from an open descriptor, so no path handed to the system
    grows with the depth: the chain may be deeper than the longest path the system opens
    (JUCE's createDirectory and deleteRecursively hand it whole paths, and a chain of
    thousands of levels would also take them a long time). When it goes, the chain goes with
    whatever its bottom folder holds. */
class DeepFolderChain
{
public:
    DeepFolderChain (const juce::File& parentFolder, const juce::String& levelName, int levels)
        : parent (parentFolder), level (levelName), depth (levels)
    {
        int folder = ::open (parent.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            return;
        while (made < depth)
        {
            if (::mkdirat (folder, level.toRawUTF8(), 0700) != 0)
                break;
            ++made;
            const int next = ::openat (folder, level.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            ::close (folder);
            folder = next;
            if (folder < 0)
                return;
        }
        ::close (folder);
    }

    ~DeepFolderChain()
    {
        // Down to the bottom, then up through "..", removing each level from its parent.
        int reached = 0;
        int folder = openDown (reached);
        if (folder < 0)
            return;

        if (reached == made)
            removeContentsOf (folder);
        for (; reached > 0; --reached)
        {
            const int up = ::openat (folder, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close (folder);
            folder = up;
            if (folder < 0 || ::unlinkat (folder, level.toRawUTF8(), AT_REMOVEDIR) != 0)
                break;
        }
        if (folder >= 0)
            ::close (folder);
    }

    bool isMade() const { return made == depth; }

    /** The bottom folder: its path may be longer than the system opens. */
    juce::File getBottom() const
    {
        return juce::File (parent.getFullPathName() + juce::String::repeatedString ("/" + level, depth));
    }

    /** The stored form of the chain's levels below parentFolder: "level\level\...\". */
    juce::String storedLevels() const { return juce::String::repeatedString (level + "\\", depth); }

    /** Calls make with a descriptor of the bottom folder, for making entries there with the
        "at" calls; its result, or false when the bottom cannot be opened. */
    bool atBottom (const std::function<bool (int)>& make) const
    {
        int reached = 0;
        const int folder = openDown (reached);
        if (folder < 0)
            return false;
        const bool result = reached == depth && make (folder);
        ::close (folder);
        return result;
    }

private:
    /** Opens the chain's levels one below the other from parentFolder, as far as they were
        made and can be opened; returns the deepest one opened (-1 when not even parentFolder
        opens) and how many levels down it lies. */
    int openDown (int& reached) const
    {
        reached = 0;
        int folder = ::open (parent.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        while (folder >= 0 && reached < made)
        {
            const int next = ::openat (folder, level.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0)
                break;
            ::close (folder);
            folder = next;
            ++reached;
        }
        return folder;
    }

    juce::File parent;
    juce::String level;
    int depth = 0;
    int made = 0;

    JUCE_DECLARE_NON_COPYABLE (DeepFolderChain)
};
} // namespace vardextest
