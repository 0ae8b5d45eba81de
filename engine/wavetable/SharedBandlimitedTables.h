#pragma once

#include <juce_core/juce_core.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace calvet
{

/** The band-limited tables of one frame, in the layout the oscillators read (tableCount tables
    of length + 1 floats, then 4 floats of padding), with the cycle they were built from.
    Immutable once made: every wave that plays the same cycle at the same size holds the
    same tables. */
struct BandlimitedTables
{
    int length = 0;
    int tableCount = 0;
    size_t numFloats = 0;
    juce::HeapBlock<float> floats;
    /** The cycle the tables came from: lookups compare it in full, never just a hash. */
    std::vector<float> source;
    std::uint64_t hash = 0;

    size_t getBytes() const noexcept { return numFloats * sizeof (float); }
};

/** One process-wide store of band-limited frames, so a wavetable file held by several
    oscillators and plug-in instances costs its memory and its transforms once.

    The store keeps weak references only: the tables die with the last wave that holds them.
    It is used from loading threads and the message thread, never from the audio thread,
    which only reads the float pointers the oscillators cached (a wave keeps its tables alive
    for at least as long as it lives). */
class SharedBandlimitedTables
{
public:
    using Tables = std::shared_ptr<const BandlimitedTables>;

    /** The tables for count samples (count 0: silent tables) at this size, built with build
        when no wave holds them yet. build fills the zeroed floats from the samples. Two
        threads asking for the same cycle at once may both build; only one result is kept.
        Throws std::bad_alloc when memory for new tables runs out. */
    static Tables get (int length, int tableCount, const float* samples, int count,
                       const std::function<void (float* floats)>& build);

    /** Tables that are not shared: a private copy of floats (numFloats of them), for content
        whose source cycle is unknown. */
    static Tables makePrivate (int length, int tableCount, const float* floats, size_t numFloats);

    /** Floats a wave of this size stores. */
    static size_t floatsFor (int length, int tableCount) noexcept
    {
        return (size_t) tableCount * (size_t) (length + 1) + 4;
    }

    /** Frames currently alive in the store, and their bytes (each counted once). */
    static size_t getNumShared();
    static size_t getSharedBytes();
};

} // namespace calvet
