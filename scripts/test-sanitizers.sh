#!/usr/bin/env bash
# Builds the unit tests, the corpus replay and the plug-in with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang) into build-sanitize/, then runs them through CTest.
#   scripts/test-sanitizers.sh            every test (the full run)
#   scripts/test-sanitizers.sh -R REGEX   only the tests CTest selects (extra arguments go to ctest)
#   scripts/test-sanitizers.sh --subset   what CI runs, into build-sanitize-subset/: the corpus
#                                         replay alone (every saved input of every fuzz target through
#                                         the parsers, the state and the instance), built at -O1
# With VARDEX_FUZZERS=1 the libFuzzer programs (fuzz-<target>) are built too (not with --subset).
set -euo pipefail
cd "$(dirname "$0")/.."

subset=0
if [ "${1:-}" = "--subset" ]; then
    subset=1
    shift
fi

build=${VARDEX_SANITIZE_BUILD_DIR:-build-sanitize}
optimise=()
if [ $subset = 1 ]; then
    build=${VARDEX_SANITIZE_BUILD_DIR:-build-sanitize-subset}
    # -O1, as the sanitizers' own documentation suggests: far quicker to compile JUCE with.
    optimise=("-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O1 -DNDEBUG")
fi
launcher=()
if command -v ccache >/dev/null 2>&1 && [ -z "${CI:-}" ]; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
fuzzers=OFF
[ "${VARDEX_FUZZERS:-0}" = 1 ] && [ $subset = 0 ] && fuzzers=ON

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVARDEX_SANITIZERS=address,undefined -DVARDEX_BUILD_FUZZERS=$fuzzers \
    -DVARDEX_BUILD_BENCHMARKS=OFF "${optimise[@]}" "${launcher[@]}"
targets=(vardex-fuzz-replay)
[ $subset = 0 ] && targets+=(vardex-tests)
[ "$fuzzers" = ON ] && targets+=(fuzzers)
cmake --build "$build" --parallel "${VARDEX_JOBS:-$(nproc)}" --target "${targets[@]}"

# Any report fails the test that triggered it. Leak checking stays on (with suppressions only
# for system libraries).
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(pwd)/scripts/lsan-suppressions.txt}
if [ $subset = 1 ]; then
    # The replay is one GoogleTest program: run it directly (CTest would also want vardex-tests).
    "$build/fuzz/vardex-fuzz-replay" "$@"
    exit
fi
cd "$build"
ctest --output-on-failure --parallel "${VARDEX_JOBS:-$(nproc)}" --timeout 1800 "$@"
