#include "gui/frame/DisplayName.h"
#include "core/InputLimits.h"

namespace calvet
{

juce::String displayName (const juce::String& name)
{
    constexpr int limit = inputlimits::maxDisplayNameCharacters;

    // Counted by walking at most limit + 1 characters: a name of megabytes costs no more.
    auto end = name.getCharPointer();
    int count = 0;
    for (; ! end.isEmpty() && count < limit; ++end)
        ++count;

    if (end.isEmpty())
        return name;

    auto cut = name.getCharPointer();
    for (int i = 0; i < limit - 1; ++i)
        ++cut;
    return juce::String (name.getCharPointer(), cut) + juce::String::charToString ((juce::juce_wchar) 0x2026);
}

} // namespace calvet
