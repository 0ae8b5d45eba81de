#include "core/Utilities.h"

namespace calvet
{

juce::String toNativeSeparators (const juce::String& path)
{
    return path.replaceCharacter ('/', '\\');
}

juce::String pathBelowFolder (const juce::String& folderPath, const juce::String& path)
{
    const int skip = folderPath.length() + 1;
    if (path.length() <= skip)
        return {};
    return path.substring (skip);
}

void applyDryWetMix (float& dryGain, float& wetGain, float mix) noexcept
{
    mix = juce::jlimit (0.0f, 1.0f, mix);
    dryGain *= 2.0f * juce::jmin (1.0f - mix, 0.5f);
    wetGain *= 2.0f * juce::jmin (mix, 0.5f);
}

} // namespace calvet
