// A ".wav" sample file loaded into the sample oscillator.
#include "fuzz/support/SampleFileTarget.h"

VARDEX_FUZZ_TARGET (sample_wav)
{
    vardexfuzz::fuzzSampleFile (".wav", data, size);
}
