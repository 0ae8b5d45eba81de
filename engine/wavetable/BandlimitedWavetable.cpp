#include "engine/wavetable/BandlimitedWavetable.h"
#include "engine/wavetable/RealInverseFFT.h"
#include <cmath>
#include <utility>
#include <vector>

namespace calvet
{

BandlimitedWavetable::BandlimitedWavetable (int newLength, int numTables, bool shared)
    : BandlimitedWavetable (juce::String(), newLength, numTables, shared)
{
}

BandlimitedWavetable::BandlimitedWavetable (const juce::String& newId, int newLength, int numTables, bool shared)
    : Wavetable (newId, 1), tableCount (juce::jmax (numBandlimitedTables, numTables)), sharedTables (shared)
{
    length = juce::jmax (4, newLength);
    storageFloats = SharedBandlimitedTables::floatsFor (length, tableCount);

    if (sharedTables)
        holdTables (SharedBandlimitedTables::get (length, tableCount, nullptr, 0, {}));
    else
        allocateStorage (storageFloats);
}

void BandlimitedWavetable::holdTables (SharedBandlimitedTables::Tables newTables)
{
    // The tables are never written through this pointer: a wave with shared tables only
    // ever swaps them whole.
    data = const_cast<float*> (newTables->floats.get());
    previousTables = std::exchange (tables, std::move (newTables));
}

void BandlimitedWavetable::copyFrom (const Wavetable& other)
{
    frameCount = other.getNumFrames();
    multiFrame = other.isMultiFrame();
    setDisplayName (other.getDisplayName());
    setNames (other.getNames());
    setFolder (other.getFolder());

    auto* band = dynamic_cast<const BandlimitedWavetable*> (&other);

    if (sharedTables)
    {
        if (band != nullptr && band->sharedTables && band->length == length && band->tableCount == tableCount)
            holdTables (band->tables);
        else if (band != nullptr && band->length == length)
            holdTables (SharedBandlimitedTables::makePrivate (length, tableCount, band->data,
                                                              juce::jmin (storageFloats, band->storageFloats)));
        else
            setData (other.getData(), other.getLength());
        return;
    }

    // The storage keeps its size: take as many of the other wave's tables as fit.
    if (band != nullptr && band->length == length)
    {
        std::fill (data, data + storageFloats, 0.0f);
        std::copy (band->data, band->data + juce::jmin (storageFloats, band->storageFloats), data);
        auto source = band->sourceCycle();
        const juce::ScopedLock sl (sourceLock);
        privateSource = std::move (source);
    }
    else
    {
        setData (other.getData(), other.getLength());
    }
}

int BandlimitedWavetable::binsKeptForNote (int note, int tableLength) noexcept
{
    // 22050 / f(note): the harmonics that stay below the Nyquist limit at 44.1 kHz.
    auto harmonics = (int) (50.11363636363636 * std::pow (2.0, -(note - 69) / 12.0));
    harmonics = juce::jmin (harmonics, tableLength / 2 - 1);
    return juce::jmax (harmonics, 2);
}

double BandlimitedWavetable::gainForNote (int note) noexcept
{
    if (note <= 60)
        return 1.0;

    const double level = -(note - 60) / 6.0;
    return level <= -100.0 ? 0.0 : std::pow (10.0, level / 20.0);
}

void BandlimitedWavetable::setData (const float* samples, int count)
{
    if (samples == nullptr || ! isPowerOfTwoLength (count) || count < 4)
        return;

    if (sharedTables)
    {
        const int n = length;
        holdTables (SharedBandlimitedTables::get (length, tableCount, samples, count,
                                                  [samples, count, n] (float* floats) { buildTables (samples, count, n, floats); }));
        return;
    }

    {
        const juce::ScopedLock sl (sourceLock);
        privateSource.assign (samples, samples + count);
    }
    buildTables (samples, count, length, data);
}

std::vector<float> BandlimitedWavetable::sourceCycle() const
{
    if (sharedTables)
        return tables != nullptr ? tables->source : std::vector<float>();
    const juce::ScopedLock sl (sourceLock);
    return privateSource;
}

void BandlimitedWavetable::readCycle (float* destination, int destinationLength)
{
    const auto source = sourceCycle();
    if (source.empty())
        resample (destination, destinationLength, getTable (0), length);
    else
        resample (destination, destinationLength, source.data(), (int) source.size());
}

void BandlimitedWavetable::buildTables (const float* samples, int count, int n, float* destination)
{
    float floatSum = 0.0f;
    for (int i = 0; i < count; ++i)
        floatSum += samples[i];
    const double mean = (double) (floatSum / (float) count);

    // Spectrum of the cycle at its own length; bins from half the shorter length up stay empty.
    // The work arrays live only for this call, so a loaded frame keeps nothing but its tables.
    std::vector<double> inRe ((size_t) count), inIm ((size_t) count, 0.0);
    for (int i = 0; i < count; ++i)
        inRe[(size_t) i] = samples[i];
    performComplexFFT (count, inRe.data(), inIm.data());

    // Every table keeps fewer than n / 2 bins; the mean goes in separately.
    std::vector<double> specRe ((size_t) n / 2, 0.0), specIm ((size_t) n / 2, 0.0);
    const int keep = juce::jmin (count, n) / 2;
    for (int k = 0; k < keep; ++k)
    {
        specRe[(size_t) k] = inRe[(size_t) k];
        specIm[(size_t) k] = inIm[(size_t) k];
    }
    for (auto bin : { 0, n / 2 - 1 })
        specRe[(size_t) bin] = specIm[(size_t) bin] = 0.0;

    RealInverseFFT inverse (n);
    std::vector<double> wave ((size_t) n);
    const double scale = 1.0 / (count / 2);
    const int stride = n + 1;

    int bins = -1;
    for (int t = 0; t < numBandlimitedTables; ++t)
    {
        // Neighbouring high tables often keep the same harmonics and differ only in gain.
        const int note = lowestNote + 2 * t;
        if (const int tableBins = binsKeptForNote (note, n); tableBins != bins)
        {
            bins = tableBins;
            inverse.synthesise (specRe.data(), specIm.data(), bins, wave.data());
        }

        // The transform gives the cycle backwards: sample k is at -k.
        const double gain = gainForNote (note);
        float* table = destination + (size_t) t * (size_t) stride;
        for (int k = 0; k < n; ++k)
            table[k] = (float) ((scale * wave[(size_t) ((n - k) & (n - 1))] + mean) * gain);
        table[n] = table[0];
    }
}

} // namespace calvet
