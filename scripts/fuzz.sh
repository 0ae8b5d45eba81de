#!/usr/bin/env bash
# Fuzzes every target (or the ones named) for SECONDS each, VARDEX_FUZZ_JOBS at a time
# (default 2), with the ASan+UBSan libFuzzer programs of build-sanitize/
# (VARDEX_FUZZERS=1 scripts/test-sanitizers.sh builds them). Each target starts from its
# saved corpus fuzz/corpus/<target>/ and grows a working corpus in build-sanitize/fuzz-work/
# (kept between runs, never committed). A crash, sanitizer report or failed check leaves its
# input in fuzz/findings/ and the script fails. One line per target: seconds, inputs, findings.
# With VARDEX_FUZZ_MERGE=1 the inputs that add coverage are merged, minimised, into
# fuzz/corpus/<target>/ (keep the saved corpora small: the replay test runs all of them).
# A single allocation larger than a target's limit (malloc_limit_mb below) is a finding too.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
shift || true
build=${VARDEX_SANITIZE_BUILD_DIR:-build-sanitize}
jobs=${VARDEX_FUZZ_JOBS:-2}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for source in fuzz/targets/*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

work="$build/fuzz-work"
mkdir -p fuzz/findings "$work"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

# The largest single allocation (MiB) a target may make before libFuzzer reports it. A skin or
# tile picture of inputlimits::maxImagePixels (2^25) pixels is a 128 MiB ARGB image (96 MiB RGB),
# libjpeg's coefficients of one of its components at most 64 MiB, and nothing else a decode
# takes comes near: 160 MiB leaves room for rounding, while a chunk or header claiming more than
# the picture needs (libpng's huge-chunk files ask for 1 to 2 GiB) is a finding. The other
# targets keep libFuzzer's own default, the RSS limit.
malloc_limit_mb() {
    case $1 in
        picture_file) echo 160 ;;
        *) echo 2048 ;;
    esac
}

run_target() {
    local t=$1 log="$work/$t.log" status=0 started ended
    mkdir -p "$work/$t"
    started=$(date +%s)
    "$build/fuzz/fuzz-$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
        -malloc_limit_mb="$(malloc_limit_mb "$t")" -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="fuzz/findings/$t-" "$work/$t" "fuzz/corpus/$t" > "$log" 2>&1 || status=$?
    ended=$(date +%s)
    local inputs
    inputs=$(grep -E 'stat::number_of_executed_units' "$log" | awk '{print $2}' | tail -1)
    if [ $status -eq 0 ]; then
        [ "${VARDEX_FUZZ_MERGE:-0}" = 1 ] && { "$build/fuzz/fuzz-$t" -merge=1 "fuzz/corpus/$t" "$work/$t" >> "$log" 2>&1 || true; }
        echo "$t: $((ended - started)) s, ${inputs:-?} inputs, 0 findings"
    else
        echo "$t: $((ended - started)) s, ${inputs:-?} inputs, FINDING (see fuzz/findings/ and $log)"
        return 1
    fi
}

status=0
running=0
for t in "${targets[@]}"; do
    run_target "$t" &
    running=$((running + 1))
    if [ $running -ge "$jobs" ]; then
        wait -n || status=1
        running=$((running - 1))
    fi
done
while [ $running -gt 0 ]; do
    wait -n || status=1
    running=$((running - 1))
done
exit $status
