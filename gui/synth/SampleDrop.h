#pragma once

#include <juce_core/juce_core.h>

/** The file side of dropping a sample onto the sample combo: which drops are taken, and
    copying the file into the current sound pack's "Samples" folder without ever
    replacing a different sample that already has the same name. */
namespace SampleDrop
{
/** True when the first file's extension (from the last '.' after the last path
    separator) is exactly ".wav"; capitals are refused. */
bool isInterestedIn (const juce::StringArray& files);

/** The pack a drop goes to: the pack folder given (already resolved inside the
    sound-pack root), except that favourites are not a pack of their own, so a drop while
    "Favorites" is selected goes to "Factory". None when that folder leads out of the
    sound-pack root through a link. */
juce::File samplesFolderFor (const juce::File& expansions, const juce::File& packFolder);

/** Copies dropped into folder (created when missing) and returns the file to load:
    - the dropped file itself when it already sits there;
    - the existing file when one of that name holds the same bytes;
    - otherwise a copy under the dropped name, or under a free "name (2).wav" style name
      when a different file already has the name, so no sample is lost.
    Returns a null File when the folder cannot be made or the copy fails. */
juce::File copyInto (const juce::File& dropped, const juce::File& folder);
} // namespace SampleDrop
