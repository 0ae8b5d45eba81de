// A ".aiff" sample file loaded into the sample oscillator.
#include "fuzz/support/SampleFileTarget.h"

VARDEX_FUZZ_TARGET (sample_aiff)
{
    vardexfuzz::fuzzSampleFile (".aiff", data, size);
}
