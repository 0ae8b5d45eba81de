#include "content/library/PackName.h"
#include "content/SampleLocation.h"

namespace PackName
{
bool isValidPackName (const juce::String& name)
{
    if (name.trim().isEmpty() || name == "." || name == ".." || name.getNumBytesAsUTF8() > 255)
        return false;
    if (name.endsWithChar ('.') || name.endsWithChar (' '))
        return false;
    // JUCE's paths read a name that begins with "~" as a home folder ("~/...", "~user/..."), so
    // the files kept beside such a pack (its tile picture) would be looked for and made elsewhere.
    if (name.startsWithChar ('~'))
        return false;

    for (auto c : name)
        if (c < 32 || c == 127 || juce::String ("/\\<>:\"|?*").containsChar (c))
            return false;

    return true;
}

juce::File resolvePackFolder (const juce::File& root, const juce::String& name)
{
    if (root == juce::File() || ! isValidPackName (name))
        return {};

    const auto folder = SampleLocation::resolveInside (root, name);
    if (folder == juce::File() || folder.getParentDirectory() != root)
        return {};

    // A pack folder that is a link would send writes outside the expansions folder.
    if (folder.isSymbolicLink())
        return {};

    return folder;
}
} // namespace PackName
