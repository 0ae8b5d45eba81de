#pragma once

#include "engine/wavetable/Wavetable.h"
#include "engine/wavetable/SharedBandlimitedTables.h"
#include <vector>

namespace calvet
{

/** A single cycle kept as band-limited copies, one for every second MIDI note from 24 to 118.

    Table t (0..47) serves note 24 + 2t and holds length + 1 floats: its last float repeats
    its first, so an interpolating reader may read one sample past the cycle. Table t keeps
    only the harmonics below 22050 Hz at its note, and tables above note 60 are attenuated
    by 1 dB per semitone-pair step (-(note - 60) / 6 dB).

    A private wave allocates its storage once at construction and setData rewrites it in
    place, so oscillators may keep plain pointers into it for the life of the wave. A wave
    made with shared tables (the frames of a multi-frame wavetable) instead holds immutable
    tables from SharedBandlimitedTables, one copy per process for each distinct cycle: setData
    and copyFrom point it at other tables rather than writing, and the tables it held before
    stay alive until it is rewritten again or deleted, so a reader has time to refresh its
    pointers (the owning wavetable tells its listeners when frames change).

    It holds only the tables that readers reach: 48 for oscillator frames; the LFO waves ask
    for 54, the six after the 48 staying silent (LFOs pitched at note 108 or above read them). */
class BandlimitedWavetable : public Wavetable
{
public:
    static constexpr int lowestNote = 24;
    static constexpr int noteLimit = 120;
    static constexpr int numBandlimitedTables = (noteLimit - lowestNote) / 2; // 48
    static constexpr int lfoTableCount = 54;

    /** A single-cycle wave (an LFO shape) keeps 54 tables unless told otherwise; the frames
        of a multi-frame wavetable ask for the 48 that oscillators read. */
    explicit BandlimitedWavetable (int length, int tableCount = lfoTableCount, bool sharedTables = false);
    BandlimitedWavetable (const juce::String& id, int length, int tableCount = lfoTableCount,
                          bool sharedTables = false);

    /** A wave with shared tables takes those of another such wave of its size without
        copying them. */
    void copyFrom (const Wavetable& other) override;

    /** Band-limits one cycle of count samples (a power of two; other counts are ignored)
        into every table. Runs on a loading thread or the message thread, never on the
        audio thread: it costs 49 FFTs of the table length. */
    void setData (const float* samples, int count) override;

    /** The cycle the tables were built from (resampled to destinationLength); a wave holding
        tables of unknown origin reads its lowest table. */
    void readCycle (float* destination, int destinationLength) override;

    bool hasSharedTables() const noexcept { return sharedTables; }
    /** The immutable tables this wave plays (null for a private wave). */
    const SharedBandlimitedTables::Tables& getSharedTables() const noexcept { return tables; }

    /** Writes the band-limited tables of count samples (a power of two) for waves of this
        length into destination (tableCount * (length + 1) floats, zeroed beyond the 48
        tables it writes). */
    static void buildTables (const float* samples, int count, int length, float* destination);

    int getTableCount() const noexcept { return tableCount; }
    int getTableStride() const noexcept { return length + 1; }
    const float* getTable (int t) const noexcept { return data + (size_t) t * (size_t) (length + 1); }

    /** Number of spectrum bins (harmonics 0..R-1) that the table for a note keeps at a table length. */
    static int binsKeptForNote (int note, int tableLength) noexcept;
    /** Linear gain of the table for a note. */
    static double gainForNote (int note) noexcept;

    /** Bytes of sample storage this wave holds. */
    size_t getStorageBytes() const noexcept { return storageFloats * sizeof (float); }

private:
    void holdTables (SharedBandlimitedTables::Tables newTables);
    /** The cycle the tables were built from; empty when it is not known. */
    std::vector<float> sourceCycle() const;

    int tableCount;
    size_t storageFloats = 0;
    bool sharedTables = false;
    SharedBandlimitedTables::Tables tables, previousTables;
    // A private wave's own record of the cycle its tables came from (shared tables carry
    // theirs); read by the editors on the message thread while a restore may rewrite it.
    mutable juce::CriticalSection sourceLock;
    std::vector<float> privateSource;

    JUCE_DECLARE_NON_COPYABLE (BandlimitedWavetable)
};

} // namespace calvet
