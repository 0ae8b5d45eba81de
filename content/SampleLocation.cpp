#include "content/SampleLocation.h"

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

    return file;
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

std::unique_ptr<juce::Array<juce::File>> findExpansionWavetables (const juce::File& expansionsFolder)
{
    auto list = std::make_unique<juce::Array<juce::File>>();

    juce::Array<juce::File> packs;
    listSubFolders (expansionsFolder, packs);

    for (const auto& pack : packs)
    {
        const auto wavetables = pack.getChildFile ("Wavetables");
        if (! wavetables.isDirectory())
            continue;

        juce::Array<juce::File> entries;
        listSubFolders (wavetables, entries);
        for (const auto& entry : entries)
        {
            if (entry.getFileExtension() == ".wt")
            {
                list->add (entry);
                continue;
            }

            for (const auto& inner : juce::RangedDirectoryIterator (entry, false, "*.wt", juce::File::findDirectories))
                list->add (inner.getFile());
        }
    }

    return list;
}
} // namespace SampleLocation
