#include "gui/synth/SampleDrop.h"
#include "core/FileInput.h"

namespace SampleDrop
{
bool isInterestedIn (const juce::StringArray& files)
{
    if (files.isEmpty())
        return false;

    const auto& path = files[0];
    const int lastSeparator = juce::jmax (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));
    const int dot = path.lastIndexOfChar ('.');
    return dot > lastSeparator && path.substring (dot) == ".wav";
}

juce::File samplesFolderFor (const juce::File& expansions, const juce::File& packFolder)
{
    if (expansions == juce::File() || packFolder == juce::File())
        return {};

    const auto pack = packFolder.getFileName() == "Favorites" ? expansions.getChildFile ("Factory") : packFolder;
    return pack.getChildFile ("Samples");
}

juce::File copyInto (const juce::File& dropped, const juce::File& folder)
{
    // Copying (or comparing) a named pipe or a device would never end.
    if (folder == juce::File() || ! calvet::isRegularFile (dropped) || ! folder.createDirectory())
        return {};

    auto target = folder.getChildFile (dropped.getFileName());
    if (target == dropped)
        return target;

    if (target.exists())
    {
        if (calvet::isRegularFile (target) && target.hasIdenticalContentTo (dropped))
            return target;
        target = target.getNonexistentSibling (true);
    }

    return dropped.copyFileTo (target) ? target : juce::File();
}
} // namespace SampleDrop
