#include "gui/synth/SampleDrop.h"
#include "core/FileInput.h"
#include "content/SampleLocation.h"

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
    // A "Samples" folder (or pack) that leads out of the sound-pack root takes no copy: the
    // sample would land where no menu lists it and no saved state finds it.
    const auto folder = pack.getChildFile ("Samples");
    return SampleLocation::staysInside (expansions, folder) ? folder : juce::File();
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
        // A link in the name's place is no sample of the pack's: its target is not read.
        if (! target.isSymbolicLink() && calvet::isRegularFile (target) && target.hasIdenticalContentTo (dropped))
            return target;
        target = target.getNonexistentSibling (true);
    }

    return dropped.copyFileTo (target) ? target : juce::File();
}
} // namespace SampleDrop
