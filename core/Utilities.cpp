/*
 * Stateless helpers for path texts, mix gains and the core count, none of which relies on another.
 */
#include "core/Utilities.h"
#include <thread>
#if JUCE_LINUX
 #include <sched.h>
#endif

namespace calvet
{

juce::String toNativeSeparators (const juce::String& path)
{
    return path.replaceCharacter ('/', '\\');
}

juce::String pathBelowFolder (const juce::String& folderPath, const juce::String& path)
{
    // The extra character is the separator after the folder name.
    const int skip = folderPath.length() + 1;
    if (path.length() <= skip)
        return {};
    return path.substring (skip);
}

void applyDryWetMix (float& dryGain, float& wetGain, float mix) noexcept
{
    mix = juce::jlimit (0.0f, 1.0f, mix);
    // Scales the caller's gains in place: a mix of 0.25 leaves dry unchanged and halves wet.
    dryGain *= 2.0f * juce::jmin (1.0f - mix, 0.5f);
    wetGain *= 2.0f * juce::jmin (mix, 0.5f);
}

int usableCores() noexcept
{
    // This may be 0 when the count is unknown; the affinity mask then decides alone, or the final
    // jmax gives 1.
    int cores = (int) std::thread::hardware_concurrency();
   #if JUCE_LINUX
    cpu_set_t allowed;
    CPU_ZERO (&allowed);
    if (sched_getaffinity (0, sizeof (allowed), &allowed) == 0)
    {
        const int inMask = CPU_COUNT (&allowed);
        cores = cores > 0 ? juce::jmin (cores, inMask) : inMask;
    }
   #endif
    return juce::jmax (1, cores);
}

} // namespace calvet
