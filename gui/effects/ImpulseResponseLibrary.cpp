#include "gui/effects/ImpulseResponseLibrary.h"
#include "core/FileInput.h"
#include "content/SampleLocation.h"

namespace ImpulseResponseLibrary
{
juce::Array<Pack> scan (const juce::File& expansionsFolder)
{
    juce::Array<Pack> result;
    if (! expansionsFolder.isDirectory())
        return result;

    // Every sub-folder is a pack, hidden ones included; a pack, its "Impulse Responses" folder
    // or a response that is a link leading out of the sound-pack root is not offered, as a
    // restored state would not load it either.
    auto packs = SampleLocation::findChildrenInside (expansionsFolder, expansionsFolder, juce::File::findDirectories);
    SampleLocation::sortInNaturalOrder (packs);

    for (const auto& pack : packs)
    {
        if (pack.getFileName() == "FAVORITES")
            continue;

        auto files = SampleLocation::findChildrenInside (expansionsFolder, pack.getChildFile ("Impulse Responses"),
                                                         juce::File::findFiles);
        files.removeIf ([] (const juce::File& f) { return ! f.getFileExtension().equalsIgnoreCase (".wav"); });
        if (files.isEmpty())
            continue;

        SampleLocation::sortInNaturalOrder (files);
        result.add ({ pack.getFileName(), files });
    }
    return result;
}

juce::Array<juce::File> flatten (const juce::Array<Pack>& packs)
{
    juce::Array<juce::File> all;
    for (const auto& pack : packs)
        all.addArray (pack.files);
    return all;
}

bool acceptsFile (const juce::String& path)
{
    const int lastSeparator = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    const auto name = path.substring (lastSeparator + 1);
    const int dot = name.lastIndexOfChar ('.');
    return dot >= 0 && name.substring (dot) == ".wav";
}

bool copyIntoFolder (const juce::File& expansionsFolder, const juce::File& dropped, const juce::File& folder)
{
    // A folder that leads out of the sound-pack root through a link takes no copy: the copy
    // would land elsewhere on the disk, where no menu lists it.
    if (folder == juce::File() || ! SampleLocation::staysInside (expansionsFolder, folder))
        return false;
    if (! folder.isDirectory() && ! folder.createDirectory())
        return false;

    const auto target = folder.getChildFile (dropped.getFileName());
    if (target == dropped)
        return target.existsAsFile();

    // Copying a named pipe or a device would never end.
    return calvet::isRegularFile (dropped) && dropped.copyFileTo (target);
}
} // namespace ImpulseResponseLibrary
