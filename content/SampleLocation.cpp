#include "content/SampleLocation.h"
#include <cstdlib>

namespace
{
/** The canonical path of file with every symbolic link resolved, empty when that fails
    (a dangling link, a loop, a path that does not exist). */
juce::String canonicalPath (const juce::File& file)
{
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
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

/** True when no existing part of file's path below base leads outside base once
    symbolic links are followed (a link inside base may point elsewhere inside it). */
bool staysInsideAfterLinks (const juce::File& base, const juce::File& file)
{
    const auto realBase = canonicalPath (base);
    if (realBase.isEmpty())
        return true; // base does not exist yet: nothing below it can be a link

    for (auto step = file; step != base && step.isAChildOf (base); step = step.getParentDirectory())
    {
        const bool isLink = step.isSymbolicLink();
        if (! isLink && ! step.exists())
            continue;

        const auto real = canonicalPath (step);
        if (real.isEmpty())
            return ! isLink;
        if (! isSameOrInside (real, realBase))
            return false;
    }
    return true;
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
    if (base == juce::File())
        return {};

    const auto trimmed = relativePath.trim();
    if (trimmed.startsWithChar ('/') || trimmed.startsWithChar ('\\')
        || (trimmed.length() >= 2 && trimmed[1] == ':'))
        return {};

    juce::StringArray parts;
    parts.addTokens (trimmed, "/\\", {});
    parts.removeEmptyStrings (false);

    auto file = base;
    for (const auto& part : parts)
    {
        if (part == "..")
            return {};
        if (part == ".")
            continue;
        file = file.getChildFile (part);
    }

    if (file != base && ! file.isAChildOf (base))
        return {};

    if (file != base && ! staysInsideAfterLinks (base, file))
        return {};

    return file;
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
    if (base == juce::File() || ! file.isAChildOf (base))
        return {};

    return file.getRelativePathFrom (base).replaceCharacter ('/', '\\');
}

void listSubFolders (const juce::File& folder, juce::Array<juce::File>& result)
{
    if (! folder.isDirectory())
        return;

    result.clear();
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*",
                                                            juce::File::findDirectories))
        result.add (entry.getFile());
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

juce::Array<juce::File> listWavetableFolders (const juce::File& folder)
{
    juce::Array<juce::File> tables;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.wt", juce::File::findDirectories))
        tables.add (entry.getFile());
    sortInNaturalOrder (tables);
    return tables;
}

std::unique_ptr<juce::Array<juce::File>> findExpansionWavetables (const juce::File& expansionsFolder)
{
    auto list = std::make_unique<juce::Array<juce::File>>();

    juce::Array<juce::File> packs;
    listSubFolders (expansionsFolder, packs);
    sortInNaturalOrder (packs);

    for (const auto& pack : packs)
    {
        const auto wavetables = pack.getChildFile ("Wavetables");
        if (! wavetables.isDirectory())
            continue;

        juce::Array<juce::File> entries;
        listSubFolders (wavetables, entries);
        sortInNaturalOrder (entries);
        for (const auto& entry : entries)
        {
            if (entry.getFileExtension() == ".wt")
                list->add (entry);
            else
                list->addArray (listWavetableFolders (entry));
        }
    }

    return list;
}
} // namespace SampleLocation
