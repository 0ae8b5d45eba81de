#pragma once

// One fuzz target = one VARDEX_FUZZ_TARGET (name) in fuzz/targets/<name>.cpp.
//
// The same source builds two ways:
// - with VARDEX_FUZZ_LIBFUZZER (clang, -fsanitize=fuzzer): a libFuzzer program
//   fuzz-<name> whose entry point is the target's body;
// - otherwise: a registered function that the corpus-replay test program
//   (vardex-fuzz-replay, run by CTest) feeds every saved input of fuzz/corpus/<name>/.
//
// A target states what must hold after any input with FUZZ_CHECK: a failed check aborts
// a fuzzing run (so libFuzzer saves the input) and fails the replay test.

#include <cstddef>
#include <cstdint>

namespace vardexfuzz
{
using TargetFunction = void (*) (const std::uint8_t* data, std::size_t size);

struct Registration
{
    Registration (const char* name, TargetFunction function);
};

/** Reports a broken expectation; defined by the driver (abort in a fuzzing run). */
void checkFailed (const char* file, int line, const char* expression);
}

#define FUZZ_CHECK(condition) \
    ((condition) ? (void) 0 : ::vardexfuzz::checkFailed (__FILE__, __LINE__, #condition))

#if VARDEX_FUZZ_LIBFUZZER
 #define VARDEX_FUZZ_TARGET(name)                                                         \
    static void fuzzTargetBody (const std::uint8_t*, std::size_t);                       \
    extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)   \
    {                                                                                    \
        fuzzTargetBody (data, size);                                                     \
        return 0;                                                                        \
    }                                                                                    \
    static void fuzzTargetBody (const std::uint8_t* data, std::size_t size)
#else
 #define VARDEX_FUZZ_TARGET(name)                                                         \
    static void fuzzTarget_##name (const std::uint8_t*, std::size_t);                    \
    static const ::vardexfuzz::Registration fuzzRegistration_##name { #name, fuzzTarget_##name }; \
    static void fuzzTarget_##name (const std::uint8_t* data, std::size_t size)
#endif
