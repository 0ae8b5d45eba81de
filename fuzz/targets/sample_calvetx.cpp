// A ".calvetx" sample file loaded into the sample oscillator.
#include "fuzz/support/SampleFileTarget.h"

VARDEX_FUZZ_TARGET (sample_calvetx)
{
    vardexfuzz::fuzzSampleFile (".calvetx", data, size);
}
