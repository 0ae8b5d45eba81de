/*
 * Keeps one set of band-limited tables per distinct cycle and size, and hands it out by shared
 * pointer. A request is hashed, and the hash picks candidates that are then compared in full. On a
 * miss the tables are built with the mutex released, and a second lookup under the mutex decides
 * whether the new set is added or dropped for one that arrived meanwhile. The map and its sweep
 * threshold are shared by all threads, so each public function that touches them takes the mutex
 * first.
 */
#include "engine/wavetable/SharedBandlimitedTables.h"
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace calvet
{

namespace
{
    std::uint64_t hashOf (int length, int tableCount, const float* samples, int count) noexcept
    {
        // FNV-1a over the size and the sample bits: equal cycles hash equally; a collision
        // only costs a comparison.
        std::uint64_t h = 14695981039346656037ull;
        const auto mix = [&h] (const void* bytes, size_t size)
        {
            auto* p = static_cast<const unsigned char*> (bytes);
            for (size_t i = 0; i < size; ++i)
                h = (h ^ p[i]) * 1099511628211ull;
        };
        mix (&length, sizeof (length));
        mix (&tableCount, sizeof (tableCount));
        mix (&count, sizeof (count));
        if (count > 0)
            mix (samples, (size_t) count * sizeof (float));
        return h;
    }

    // Compares bits, as the hash does, so 0.0f and -0.0f count as different cycles while NaNs with
    // equal bits match. With count 0 the samples pointer may be null, so memcmp is skipped.
    bool matches (const BandlimitedTables& tables, int length, int tableCount, const float* samples, int count) noexcept
    {
        return tables.length == length && tables.tableCount == tableCount
            && tables.source.size() == (size_t) count
            && (count == 0 || std::memcmp (tables.source.data(), samples, (size_t) count * sizeof (float)) == 0);
    }

    // Neither find nor add locks: the caller must hold the mutex across the call. A multimap lets
    // different cycles with the same hash sit side by side.
    struct Store
    {
        std::mutex lock;
        std::unordered_multimap<std::uint64_t, std::weak_ptr<const BandlimitedTables>> entries;
        size_t sweepAt = 64;

        SharedBandlimitedTables::Tables find (std::uint64_t hash, int length, int tableCount, const float* samples, int count)
        {
            auto range = entries.equal_range (hash);
            // Locking the weak pointer before comparing keeps the tables alive during the
            // comparison and skips entries whose tables are gone.
            for (auto it = range.first; it != range.second; ++it)
                if (auto tables = it->second.lock(); tables != nullptr && matches (*tables, length, tableCount, samples, count))
                    return tables;
            return {};
        }

        void add (const SharedBandlimitedTables::Tables& tables)
        {
            // Entries of freed tables are dropped now and then, so the map stays about as
            // large as the set of live frames.
            if (entries.size() >= sweepAt)
            {
                for (auto it = entries.begin(); it != entries.end();)
                    it = it->second.expired() ? entries.erase (it) : std::next (it);
                // Doubling the survivors keeps sweeps rare: 50 live entries put the next one at
                // 100, while 10 leave it at 64.
                sweepAt = juce::jmax ((size_t) 64, entries.size() * 2);
            }
            entries.emplace (tables->hash, tables);
        }
    };

    Store& store()
    {
        static Store instance;
        return instance;
    }

    // The floats start zeroed, so whatever a caller leaves unwritten is silence. 54 tables of
    // length 2048 take 54 * 2049 + 4 = 110650 floats.
    std::shared_ptr<BandlimitedTables> allocate (int length, int tableCount)
    {
        auto tables = std::make_shared<BandlimitedTables>();
        tables->length = length;
        tables->tableCount = tableCount;
        tables->numFloats = SharedBandlimitedTables::floatsFor (length, tableCount);
        tables->floats.calloc (tables->numFloats);
        // JUCE's HeapBlock reports a failed allocation as null: made an exception here, so the
        // loader that asked ends its load instead of writing through it.
        if (tables->floats == nullptr)
            throw std::bad_alloc();
        return tables;
    }
}

SharedBandlimitedTables::Tables SharedBandlimitedTables::get (int length, int tableCount, const float* samples,
                                                              int count, const std::function<void (float*)>& build)
{
    // A null pointer or negative count becomes the silent frame, so such requests of one size
    // share one entry.
    count = samples != nullptr ? juce::jmax (0, count) : 0;
    const auto hash = hashOf (length, tableCount, samples, count);
    auto& s = store();
    {
        const std::lock_guard<std::mutex> sl (s.lock);
        if (auto found = s.find (hash, length, tableCount, samples, count))
            return found;
    }

    // Built outside the lock: a build takes milliseconds and other tables load meanwhile.
    auto fresh = allocate (length, tableCount);
    fresh->hash = hash;
    // Hash and source must be set before add, since later lookups rely on both.
    fresh->source.assign (samples, samples + count);
    if (count > 0 && build)
        build (fresh->floats.get());

    const std::lock_guard<std::mutex> sl (s.lock);
    // A losing copy is freed after the mutex is released, because fresh was declared before the
    // guard.
    if (auto found = s.find (hash, length, tableCount, samples, count))
        return found; // another thread built the same frame first: keep one copy
    Tables result = std::move (fresh);
    s.add (result);
    return result;
}

// Never entered in the store, so get cannot return it. Shorter input leaves the rest zero, longer
// input is cut to the size of the tables.
SharedBandlimitedTables::Tables SharedBandlimitedTables::makePrivate (int length, int tableCount,
                                                                      const float* floats, size_t numFloats)
{
    auto tables = allocate (length, tableCount);
    if (floats != nullptr)
        std::copy (floats, floats + juce::jmin (numFloats, tables->numFloats), tables->floats.get());
    return tables;
}

size_t SharedBandlimitedTables::getNumShared()
{
    auto& s = store();
    const std::lock_guard<std::mutex> sl (s.lock);
    size_t n = 0;
    // Expired entries stay in the map until a sweep, so its size alone would count too many.
    for (auto& entry : s.entries)
        n += entry.second.expired() ? size_t { 0 } : size_t { 1 };
    return n;
}

size_t SharedBandlimitedTables::getSharedBytes()
{
    auto& s = store();
    const std::lock_guard<std::mutex> sl (s.lock);
    // Counts table floats, without the source cycles kept beside them.
    size_t bytes = 0;
    for (auto& entry : s.entries)
        if (auto tables = entry.second.lock())
            bytes += tables->getBytes();
    return bytes;
}

} // namespace calvet
