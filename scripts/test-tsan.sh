#!/usr/bin/env bash
# Builds the VST3 and the stress host with ThreadSanitizer (clang) into build-tsan/ and
# runs the concurrent host scenarios: parameter automation from the audio thread and the
# message thread while notes play, state restores / program loads while another
# thread processes, the editor opened and closed while the audio thread feeds its meter,
# and the in-process cases named "*WhileRendering*" (built on their own as vardex-concurrency-tests: editor edits of the
# models the voices read, made while an audio thread renders) and the worker pool's own cases. Any data race, lock-order inversion or use of freed memory fails.
#   scripts/test-tsan.sh [seconds per scenario, default 20]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${VARDEX_TSAN_BUILD_DIR:-build-tsan}
seconds=${1:-20}
launcher=()
if command -v ccache >/dev/null 2>&1 && [ -z "${CI:-}" ]; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

# -O1, as the sanitizers' own documentation suggests: far quicker to compile JUCE with, and the
# scenarios run for a fixed time whatever the speed.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O1 -DNDEBUG" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVARDEX_SANITIZERS=thread -DVARDEX_BUILD_TESTS=ON -DVARDEX_BUILD_BENCHMARKS=OFF "${launcher[@]}"
cmake --build "$build" --parallel "${VARDEX_JOBS:-$(nproc)}" --target Vardex_VST3 vardex-stress vardex-concurrency-tests

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:report_signal_unsafe=0:suppressions=$(pwd)/scripts/tsan-suppressions.txt"
stress="$build/tools/vardex-stress_artefacts/Release/vardex-stress"
plugin="$build/Vardex_artefacts/Release/VST3/Vardex.vst3"
status=0
# VARDEX_TSAN_SCENARIOS picks scenarios (default: all three, as the test command runs them).
read -r -a scenarios <<< "${VARDEX_TSAN_SCENARIOS:-parameters state-load editor}"
for scenario in "${scenarios[@]}"; do
    echo "== $scenario ($seconds s)"
    # The editor scenario opens windows: on a virtual X server when there is no display.
    display=()
    if [ "$scenario" = editor ] && [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
        # No GLX on this display: Mesa's GL driver crashes under ThreadSanitizer's runtime, and
        # without GLX the editor paints in software, as on a machine without OpenGL.
        display=(xvfb-run -a -f "$build/Xauthority" -s "-screen 0 1920x1080x24 -extension GLX")
    fi
    "${display[@]}" "$stress" --plugin "$plugin" --scenario "$scenario" --seconds "$seconds" --states fuzz/corpus || status=1
done
echo "== edits while rendering, and the worker pool"
"$build/tests/vardex-concurrency-tests" --gtest_filter='*WhileRendering*:JobPool.*' || status=1
[ $status -eq 0 ] && echo "ThreadSanitizer: ${#scenarios[@]} scenarios and the in-process cases passed" || echo "ThreadSanitizer: a scenario failed"
exit $status
