#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <cmath>

namespace calvet
{

/** A copy of the path with every "/" replaced by "\" (stored paths keep the
    separator they were saved with, so presets stay interchangeable). */
juce::String toNativeSeparators (const juce::String& path);

/** The part of a path below a folder: the path with its first (folder length + 1)
    characters removed, or an empty text when the path is not longer than that.
    Counts characters, not bytes, and does not check that the path starts with the
    folder: use it only on paths built from that folder. */
juce::String pathBelowFolder (const juce::String& folderPath, const juce::String& path);

/** Linear dry/wet cross-fade: both gains are full at mix 0.5; towards 0 the wet
    gain falls to 0, towards 1 the dry gain does. Mix is clamped to 0..1. */
void applyDryWetMix (float& dryGain, float& wetGain, float mix) noexcept;

/** How many cores this process may run on: the machine's count, clipped to the
    calling thread's affinity mask (a process pinned with taskset gets only its
    cores), never below 1. */
int usableCores() noexcept;

/** The whole number nearest to a choice or step parameter's value (halves go to the even
    one, as the host's own rounding does). */
inline int nearest (float x) noexcept { return (int) std::nearbyint (x); }

/** Raises a count for as long as it lives and lowers it again on every way out of its scope. */
class ScopedCount
{
public:
    explicit ScopedCount (std::atomic<int>& countToRaise) noexcept : count (countToRaise) { ++count; }
    ~ScopedCount() { --count; }

private:
    std::atomic<int>& count;

    JUCE_DECLARE_NON_COPYABLE (ScopedCount)
};

} // namespace calvet
