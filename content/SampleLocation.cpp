#include "content/SampleLocation.h"
#include "core/FileDescriptor.h"
#include <cstdlib>

#if JUCE_LINUX
 #include <cerrno>
 #include <climits>
 #include <string>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
#if JUCE_LINUX
/** True when a lookup that failed so shows that nothing at or below the name can be reached
    (so the caller finds the file missing); any other failure leaves the path unchecked. */
bool nothingReachable (int error)
{
    return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == EACCES || error == ELOOP;
}

/** The path the kernel gives an open descriptor, empty when it cannot be named (no /proc, or
    longer than the system names): the same form for the base and for a link's target. */
std::string pathOf (const calvet::FileDescriptor& descriptor)
{
    char name[PATH_MAX];
    const auto length = ::readlink (("/proc/self/fd/" + std::to_string (descriptor.get())).c_str(), name, sizeof (name));
    return length > 0 && (size_t) length < sizeof (name) && name[0] == '/' ? std::string (name, (size_t) length) : std::string();
}

bool isSameOrInside (const std::string& path, const std::string& basePath)
{
    if (basePath == "/")
        return true;
    return path.compare (0, basePath.size(), basePath) == 0
           && (path.size() == basePath.size() || path[basePath.size()] == '/');
}

/** True when no existing part of the path below base leads outside base once symbolic links
    are followed (a link inside base may point elsewhere inside it), and none is a link that
    leads nowhere. The walk goes down from base one name at a time relative to an open
    descriptor of the level above, so each level costs the same however deep it lies, and a
    path deeper than the system opens as a whole is walked all the same. It ends at the first
    level that does not exist or is not a folder, since nothing can be below it. Only a link
    is named as a whole path, to compare its target with base: at most PATH_MAX a link. */
bool staysInsideAfterLinks (const juce::File& base, const juce::StringArray& components)
{
    // The base itself is trusted: links in its own path are followed.
    calvet::FileDescriptor level (::open (base.getFullPathName().toRawUTF8(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (! level.isOpen())
        return nothingReachable (errno); // no base yet: nothing below it can be a link

    const auto basePath = pathOf (level);

    for (const auto& component : components)
    {
        const char* const name = component.toRawUTF8();
        struct stat info {};
        if (::fstatat (level.get(), name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return nothingReachable (errno);

        if (S_ISDIR (info.st_mode))
        {
            calvet::FileDescriptor below (::openat (level.get(), name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (! below.isOpen())
                return false; // replaced since it was looked at
            level = std::move (below);
            continue;
        }

        if (! S_ISLNK (info.st_mode))
            return true; // a file: nothing can be below it

        calvet::FileDescriptor target (::openat (level.get(), name, O_PATH | O_CLOEXEC));
        if (! target.isOpen())
            return false; // a link that leads nowhere, or loops

        const auto targetPath = pathOf (target);
        if (basePath.empty() || targetPath.empty() || ! isSameOrInside (targetPath, basePath))
            return false;

        if (::fstat (target.get(), &info) != 0)
            return false;
        if (! S_ISDIR (info.st_mode))
            return true;
        level = std::move (target);
    }
    return true;
}
#else
/** The canonical path of file with every symbolic link resolved, empty when that fails
    (a dangling link, a loop, a path that does not exist). */
juce::String canonicalPath (const juce::File& file)
{
 #if JUCE_MAC || JUCE_BSD
    if (char* resolved = ::realpath (file.getFullPathName().toRawUTF8(), nullptr))
    {
        const auto path = juce::String::fromUTF8 (resolved);
        std::free (resolved);
        return path;
    }
    return {};
 #else
    return file.exists() ? file.getLinkedTarget().getFullPathName() : juce::String();
 #endif
}

bool isSameOrInside (const juce::String& path, const juce::String& basePath)
{
    return path == basePath || path.startsWith (basePath.trimCharactersAtEnd (juce::File::getSeparatorString()) + juce::File::getSeparatorString());
}

/** True when no existing part of the path below base leads outside base once symbolic
    links are followed (a link inside base may point elsewhere inside it). Where there are no
    descriptor walks, each existing level's whole path is resolved again, which costs more
    the deeper it lies; the walk ends at the first level that does not exist. */
bool staysInsideAfterLinks (const juce::File& base, const juce::StringArray& components)
{
    const auto realBase = canonicalPath (base);
    if (realBase.isEmpty())
        return true; // base does not exist yet: nothing below it can be a link

    auto step = base;
    for (const auto& component : components)
    {
        step = juce::File (juce::File::addTrailingSeparator (step.getFullPathName()) + component);
        const bool isLink = step.isSymbolicLink();
        if (! isLink && ! step.exists())
            return true;

        const auto real = canonicalPath (step);
        if (real.isEmpty())
        {
            if (isLink)
                return false; // a link that leads nowhere
            continue;
        }
        if (! isSameOrInside (real, realBase))
            return false;
    }
    return true;
}
#endif

/** The components of path split at the separators given, empty ones left out, in one pass.
    Separators are ASCII, and no byte of a multi-byte UTF-8 character is: the raw bytes can
    be cut at them. */
juce::StringArray splitAt (const juce::String& path, char separator, char otherSeparator = 0)
{
    juce::StringArray components;
    const char* const text = path.toRawUTF8();
    const char* start = text;
    for (const char* p = text;; ++p)
    {
        const char c = *p;
        if (c != 0 && c != separator && (otherSeparator == 0 || c != otherSeparator))
            continue;
        if (p != start)
            components.add (juce::String::fromUTF8 (start, (int) (p - start)));
        if (c == 0)
            break;
        start = p + 1;
    }
    return components;
}
} // namespace

namespace SampleLocation
{
juce::String descrambleText (const juce::String& text, const juce::String& key)
{
    const auto keyBytes = key.toStdString();
    if (keyBytes.empty())
        return text;

    auto bytes = text.toStdString();
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (char) (bytes[i] ^ keyBytes[i % keyBytes.size()]);

    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}

juce::File resolveInside (const juce::File& base, const juce::String& relativePath)
{
    return resolveInside (base, base, relativePath);
}

juce::File resolveInside (const juce::File& base, const juce::File& folder, const juce::String& relativePath)
{
    if (base == juce::File())
        return {};

    const auto trimmed = relativePath.trim();
    if (trimmed.startsWithChar ('/') || trimmed.startsWithChar ('\\')
        || (trimmed.length() >= 2 && trimmed[1] == ':'))
        return {};

    // The folder's own levels below base, by the names the file system has, come first: they
    // are checked like the stored path's.
    juce::StringArray components;
    if (folder != base)
    {
        if (! isBelow (base, folder))
            return {};
        const auto below = folder.getFullPathName().substring (juce::File::addTrailingSeparator (base.getFullPathName()).length());
        components = splitAt (below, (char) juce::File::getSeparatorChar());
        if (components.isEmpty() || components.contains ("..") || components.contains ("."))
            return {};
    }

    for (const auto& part : splitStoredPath (trimmed))
    {
        if (part == "..")
            return {};
        if (part != ".")
            components.add (part);
    }

    const auto file = childFile (base, components);
    if (file != base && ! isBelow (base, file))
        return {};

    if (file != base && ! staysInsideAfterLinks (base, components))
        return {};

    return file;
}

juce::File fixedFile (const juce::File& base, const juce::String& relativePath)
{
    const auto file = resolveInside (base, relativePath);
    return file == base ? juce::File() : file;
}

bool replaceFixedFile (const juce::File& base, const juce::String& relativePath, const juce::String& text)
{
    const auto file = fixedFile (base, relativePath);
    if (file == juce::File() || ! file.getParentDirectory().createDirectory())
        return false;

    // juce::File::create would open the place, and so make the target of a link put there;
    // replaceWithText writes beside it and renames, which replaces a link.
    return file.replaceWithText (text, false, false, "\r\n");
}

bool staysInside (const juce::File& base, const juce::File& file)
{
    if (base == juce::File() || ! isBelow (base, file))
        return false;

    const auto below = file.getFullPathName().substring (juce::File::addTrailingSeparator (base.getFullPathName()).length());
    const auto components = splitAt (below, (char) juce::File::getSeparatorChar());
    if (components.isEmpty() || components.contains ("..") || components.contains ("."))
        return false;

    return staysInsideAfterLinks (base, components);
}

juce::StringArray splitStoredPath (const juce::String& path)
{
    return splitAt (path, '/', '\\');
}

juce::File childFile (const juce::File& base, const juce::StringArray& components)
{
    if (components.isEmpty())
        return base;

    return juce::File (juce::File::addTrailingSeparator (base.getFullPathName())
                       + components.joinIntoString (juce::File::getSeparatorString()));
}

bool isBelow (const juce::File& folder, const juce::File& file)
{
    const auto folderPath = folder.getFullPathName();
    const auto path = file.getFullPathName();
    if (folderPath.isEmpty() || path.length() <= folderPath.length())
        return false;

    const auto prefix = juce::File::addTrailingSeparator (folderPath);
    return juce::File::areFileNamesCaseSensitive() ? path.startsWith (prefix) : path.startsWithIgnoreCase (prefix);
}

juce::File resolvePackFolder (const juce::File& expansionsRoot, const juce::String& name)
{
    const auto fallback = expansionsRoot.getChildFile ("Factory");

    const bool plainComponent = name.isNotEmpty() && ! name.containsAnyOf ("/\\") && name != "." && name != ".."
                                && ! (name.length() >= 2 && name[1] == ':') && ! juce::File::isAbsolutePath (name);
    if (! plainComponent || expansionsRoot == juce::File())
        return fallback;

    const auto folder = resolveInside (expansionsRoot, name);
    if (folder == juce::File() || folder.getParentDirectory() != expansionsRoot || ! folder.isDirectory())
        return fallback;

    return folder;
}

juce::String relativeLocation (const juce::File& base, const juce::File& file)
{
    if (base == juce::File() || ! isBelow (base, file))
        return {};

    return file.getRelativePathFrom (base).replaceCharacter ('/', '\\');
}

juce::Array<juce::File> findChildrenInside (const juce::File& base, const juce::File& folder, int whatToFind,
                                            const juce::String& pattern)
{
    juce::Array<juce::File> found;
    if (base == juce::File() || (folder != base && ! staysInside (base, folder)) || ! folder.isDirectory())
        return found;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, pattern, whatToFind))
        if (staysInside (base, entry.getFile()))
            found.add (entry.getFile());
    return found;
}

void listSubFolders (const juce::File& base, const juce::File& folder, juce::Array<juce::File>& result)
{
    if (! folder.isDirectory())
        return;

    result = findChildrenInside (base, folder, juce::File::findDirectories);
}

void sortInNaturalOrder (juce::Array<juce::File>& files)
{
    struct NaturalOrder
    {
        static int compareElements (const juce::File& a, const juce::File& b)
        {
            if (const int byName = a.getFileNameWithoutExtension().compareNatural (b.getFileNameWithoutExtension()))
                return byName;
            if (const int byWholeName = a.getFileName().compareNatural (b.getFileName()))
                return byWholeName;
            return a.getFileName().compare (b.getFileName());
        }
    };
    NaturalOrder order;
    files.sort (order, true);
}

int indexOfFileNamed (const juce::Array<juce::File>& files, const juce::String& name)
{
    for (int i = 0; i < files.size(); ++i)
        if (files.getReference (i).getFileNameWithoutExtension() == name)
            return i;
    return -1;
}

juce::Array<juce::File> listWavetableFolders (const juce::File& base, const juce::File& folder)
{
    auto tables = findChildrenInside (base, folder, juce::File::findDirectories, "*.wt");
    sortInNaturalOrder (tables);
    return tables;
}

std::unique_ptr<juce::Array<juce::File>> findExpansionWavetables (const juce::File& expansionsFolder)
{
    auto list = std::make_unique<juce::Array<juce::File>>();

    juce::Array<juce::File> packs;
    listSubFolders (expansionsFolder, expansionsFolder, packs);
    sortInNaturalOrder (packs);

    for (const auto& pack : packs)
    {
        const auto wavetables = pack.getChildFile ("Wavetables");
        if (! wavetables.isDirectory())
            continue;

        juce::Array<juce::File> entries;
        listSubFolders (expansionsFolder, wavetables, entries);
        sortInNaturalOrder (entries);
        for (const auto& entry : entries)
        {
            if (entry.getFileExtension() == ".wt")
                list->add (entry);
            else
                list->addArray (listWavetableFolders (expansionsFolder, entry));
        }
    }

    return list;
}
} // namespace SampleLocation
