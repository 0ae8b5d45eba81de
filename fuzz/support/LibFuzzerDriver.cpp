// The failure report of a libFuzzer program: abort, so libFuzzer saves the input.
#include "fuzz/support/FuzzSupport.h"
#include <cstdio>
#include <cstdlib>

namespace vardexfuzz
{
void checkFailed (const char* file, int line, const char* expression)
{
    std::fprintf (stderr, "%s:%d: fuzz check failed: %s\n", file, line, expression);
    std::abort();
}
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vardexfuzz::initialiseOnce();
    return 0;
}
