#!/usr/bin/env bash
# Fuzzes every target (or the ones named) for SECONDS each, two at a time, with the
# ASan+UBSan libFuzzer programs of build-sanitize/ (VARDEX_FUZZERS=1 scripts/test-sanitizers.sh
# builds them). New inputs that add coverage are merged, minimised, into fuzz/corpus/<target>/;
# a crash or failed check leaves its input in fuzz/findings/ and the script fails.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
shift || true
build=${VARDEX_SANITIZE_BUILD_DIR:-build-sanitize}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for source in fuzz/targets/*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

work=$(mktemp -d /tmp/vardex-fuzz-run.XXXXXX)
mkdir -p fuzz/findings
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

run_target() {
    local t=$1
    mkdir -p "$work/$t"
    if "$build/fuzz/fuzz-$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="fuzz/findings/$t-" "$work/$t" "fuzz/corpus/$t" > "$work/$t.log" 2>&1; then
        "$build/fuzz/fuzz-$t" -merge=1 "fuzz/corpus/$t" "$work/$t" >> "$work/$t.log" 2>&1 || true
        echo "$t: $(grep -E 'stat::number_of_executed_units' "$work/$t.log" | awk '{print $2}') inputs in ${seconds} s, no finding"
    else
        echo "$t: FINDING (see fuzz/findings/ and $work/$t.log)"
        return 1
    fi
}

status=0
running=0
for t in "${targets[@]}"; do
    run_target "$t" &
    running=$((running + 1))
    if [ $running -ge 2 ]; then
        wait -n || status=1
        running=$((running - 1))
    fi
done
while [ $running -gt 0 ]; do
    wait -n || status=1
    running=$((running - 1))
done
exit $status
