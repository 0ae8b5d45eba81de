// A single-cycle ".wav" wave from a wave folder, band-limited for the oscillators.
#include "fuzz/support/FuzzSupport.h"
#include "engine/wavetable/BandlimitedWavetable.h"

using calvet::BandlimitedWavetable;

VARDEX_FUZZ_TARGET (wavetable_wave)
{
    vardexfuzz::initialiseOnce();
    const auto file = vardexfuzz::writeInputFile ("Fuzzed.wav", data, size);

    BandlimitedWavetable wave ("fuzzWave", 2048);
    wave.setFolder (vardexfuzz::scratchFolder().getFullPathName());
    wave.loadFromFile (file);

    // Whatever the file held, the oscillators read finite tables (or the fallback square).
    FUZZ_CHECK (calvet::isPowerOfTwoLength (wave.getLength()));
    for (int t = 0; t < wave.getTableCount(); ++t)
        FUZZ_CHECK (vardexfuzz::allFinite (wave.getTable (t), wave.getTableStride()));
}
