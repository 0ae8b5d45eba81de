#pragma once

#include <juce_core/juce_core.h>

/** Names of sound packs: a pack is one folder directly inside the expansions folder, and
    its name (typed by the user, or taken from a dropped archive's file name) becomes that
    folder's name. */
namespace PackName
{
/** One legal file-name component on every system the packs travel to: not empty after
    trimming, not "." or "..", no separator, none of < > : " | ? * and no control
    character, no trailing dot or blank, no leading "~" (a home folder to JUCE's paths), at
    most 255 bytes. */
bool isValidPackName (const juce::String& name);

/** <root>/<name> when name is a valid pack name and that folder's parent is root (after
    resolving links); otherwise an empty File. */
juce::File resolvePackFolder (const juce::File& root, const juce::String& name);
} // namespace PackName
