#!/usr/bin/env bash
# Builds the unit tests, the corpus replay and the plug-in with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang) into build-sanitize/, then runs them through CTest.
#   scripts/test-sanitizers.sh            every test (the full run)
#   scripts/test-sanitizers.sh -R REGEX   only the tests CTest selects (extra arguments go to ctest)
#   scripts/test-sanitizers.sh --subset   what CI runs (build-sanitize-subset/): the tests without
#                                         the plug-in formats and host tools, i.e. every unit test and
#                                         the whole corpus replay, but not the tests that drive the
#                                         built VST3/VST2 or the content tool through a separate process
# With VARDEX_FUZZERS=1 the libFuzzer programs (fuzz-<target>) are built too.
set -euo pipefail
cd "$(dirname "$0")/.."

subset=0
if [ "${1:-}" = "--subset" ]; then
    subset=1
    shift
fi

build=${VARDEX_SANITIZE_BUILD_DIR:-build-sanitize}
tools=ON
optimise=()
if [ $subset = 1 ]; then
    build=${VARDEX_SANITIZE_BUILD_DIR:-build-sanitize-subset}
    tools=OFF
    # -O1, as the sanitizers' own documentation suggests: far quicker to compile JUCE with.
    optimise=("-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O1 -DNDEBUG")
fi
launcher=()
if command -v ccache >/dev/null 2>&1 && [ -z "${CI:-}" ]; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
fuzzers=OFF
[ "${VARDEX_FUZZERS:-0}" = 1 ] && fuzzers=ON

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVARDEX_SANITIZERS=address,undefined -DVARDEX_BUILD_FUZZERS=$fuzzers \
    -DVARDEX_TESTS_BUILD_HOST_TOOLS=$tools -DVARDEX_BUILD_BENCHMARKS=OFF "${optimise[@]}" "${launcher[@]}"
targets=(vardex-tests vardex-fuzz-replay)
[ "$fuzzers" = ON ] && targets+=(fuzzers)
cmake --build "$build" --parallel "${VARDEX_JOBS:-$(nproc)}" --target "${targets[@]}"

# Any report fails the test that triggered it. Leak checking stays on.
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
cd "$build"
filter=()
if [ $subset = 1 ]; then
    # The tests that run the built plug-in formats, vardex-render, vardex-stress or vardex-content.
    filter=(-E '^(VardexRender|EffectsRender|HostStress|Vst2Format|NotesRender|FactoryPack|ContentInstall)\.|/HostStress\.|^ParameterCatalogue\.HostLists')
fi
ctest --output-on-failure --parallel "${VARDEX_JOBS:-$(nproc)}" --timeout 1800 "${filter[@]}" "$@"
