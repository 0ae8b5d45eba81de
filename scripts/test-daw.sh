#!/usr/bin/env bash
# The plug-in in a real DAW, headless: Ardour (Debian's package) scans the built VST3 with its
# own scanner, a Lua session tool creates a session with a MIDI track playing a chord into the
# plug-in and a host-side Cutoff change, saves it, and Ardour's export tool loads and exports
# it in fresh processes. The exports must hold the chord's pitches, be finite and audible, be
# identical from run to run (from the chord's onset on: Ardour can move a whole export by 16
# samples, or by the output latency the session reports), and the Cutoff change must survive
# the reload.
#
# Usage: scripts/test-daw.sh [--asan] [RUNS]   (load-and-export runs, 3 by default; 50 to hunt
# crashes). The plug-in starts with no content folder, as right after a fresh install.
# --asan builds the VST3 with AddressSanitizer into build-asan-daw/ (VARDEX_DAW_ASAN_BUILD_DIR,
# VARDEX_JOBS jobs) and preloads the compiler's ASan runtime into Ardour's processes; any report
# fails the run it came from and is kept in the work folder's asan/ folder.
set -euo pipefail
cd "$(dirname "$0")/.."
asan=0
if [ "${1:-}" = "--asan" ]; then
    asan=1
    shift
fi
runs="${1:-3}"

bundle=build/Vardex_artefacts/Release/VST3/Vardex.vst3
if [ $asan = 1 ]; then
    asan_build=${VARDEX_DAW_ASAN_BUILD_DIR:-build-asan-daw}
    launcher=()
    if command -v ccache >/dev/null 2>&1 && [ -z "${CI:-}" ]; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    # GCC's runtime is a shared library that can be preloaded into a host built without it.
    cmake -S . -B "$asan_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARDEX_SANITIZERS=address \
        -DVARDEX_BUILD_TESTS=OFF -DVARDEX_BUILD_BENCHMARKS=OFF "${launcher[@]}" > /dev/null
    cmake --build "$asan_build" --parallel "${VARDEX_JOBS:-$(nproc)}" --target Vardex_VST3
    bundle=$asan_build/Vardex_artefacts/Release/VST3/Vardex.vst3
    compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$asan_build/CMakeCache.txt")
    asan_runtime=$("${compiler:-c++}" -print-file-name=libasan.so)
    [ -f "$asan_runtime" ] || { echo "test-daw: no ASan runtime beside ${compiler:-c++}"; exit 2; }
    asan_runtime=$(readlink -f "$asan_runtime")
fi
[ -d "$bundle" ] || { echo "test-daw: build the VST3 first (bash scripts/setup.sh)"; exit 2; }

missing=()
for p in ardour python3; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    $sudo_cmd apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The export comparison itself, on made-up exports, before Ardour makes real ones.
python3 tests/daw/check_exports_test.py -q 2>&1 | tail -1 | grep -qx OK \
    || { python3 tests/daw/check_exports_test.py; echo "test-daw: the export comparison fails its own cases"; exit 1; }

work="$(mktemp -d)"
# The work folder stays for a look when the test fails (VARDEX_DAW_KEEP=1 keeps it always).
trap 'status=$?; if [ "$status" -eq 0 ] && [ -z "${VARDEX_DAW_KEEP:-}" ]; then rm -rf "$work"; else echo "test-daw: work folder kept: $work"; fi' EXIT
export HOME="$work/home"
mkdir -p "$HOME/.vst3" "$HOME/.config/ardour7/scripts"
# Ardour takes a scan cache only when it is newer than the module, and it compares whole
# seconds: a module linked in the second of the scan would never be listed. The copy is dated
# a minute back.
cp -a "$bundle" "$HOME/.vst3/"
find "$HOME/.vst3/Vardex.vst3" -exec touch -h -d "@$(($(date +%s) - 60))" {} +
cp tests/daw/vardex_test_chord.lua "$HOME/.config/ardour7/scripts/"

# Runs one of Ardour's programs under a time limit in seconds (four times as long for --asan,
# whose runtime is preloaded into Ardour's process alone, not into timeout; reports land in asan/).
in_ardour() { # seconds command...
    local seconds=$1
    shift
    if [ $asan = 1 ]; then
        timeout $((seconds * 4)) env LD_PRELOAD="$asan_runtime" \
            ASAN_OPTIONS="detect_leaks=0:halt_on_error=1:abort_on_error=1:log_path=$work/asan/report${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
            "$@"
    else
        timeout "$seconds" "$@"
    fi
}
# Prints and counts the ASan reports that appeared since the last call.
reports_seen=0
new_reports() {
    [ $asan = 1 ] || return 0
    local all=("$work"/asan/report.*)
    [ -e "${all[0]}" ] || return 0
    if [ ${#all[@]} -gt "$reports_seen" ]; then
        for report in "${all[@]:$reports_seen}"; do
            echo "test-daw: AddressSanitizer report $report:"
            sed -n '1,60p' "$report"
        done
        reports_seen=${#all[@]}
        return 1
    fi
}
mkdir -p "$work/asan"

# Ardour 7.3's own programs can hang under a preloaded ASan runtime with no plug-in at all: a
# one-line Lua script in Ardour's session tool waits forever on glibc's gettext or locale lock
# (in bindtextdomain at start or in p11-kit's destructor at exit) whose reader count has gone
# below zero. The preload is tried alone first, so such a host is reported rather than taken
# for a stall caused by the plug-in.
if [ $asan = 1 ]; then
    echo 'print ("preload-ok")' > "$work/preload.lua"
    rc=0
    in_ardour 30 ardour7-lua "$work/preload.lua" > "$work/preload.log" 2>&1 || rc=$?
    if [ "$rc" -ne 0 ] || ! grep -q preload-ok "$work/preload.log"; then
        echo "test-daw: Ardour's session tool with no plug-in does not run to its end under the"
        echo "test-daw: preloaded ASan runtime ($asan_runtime, exit status $rc); no ASan run is possible"
        echo "test-daw: with this Ardour"
        exit 2
    fi
fi

in_ardour 300 env LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q "$HOME/.vst3/Vardex.vst3"
new_reports || { echo "test-daw: the scan reported a fault"; exit 1; }
ls "$HOME"/.cache/ardour7/vst/*.v3i > /dev/null || { echo "test-daw: Ardour's VST3 scanner wrote no cache"; exit 1; }

session="$work/session"
cutoff=0.3
in_ardour 300 ardour7-lua tests/daw/create_session.lua "$session" "$cutoff" > "$work/create.log" 2>&1 || true
index=$(sed -n 's/^cutoff-index[[:space:]]*//p' "$work/create.log")
latency=$(sed -n 's/^output-latency[[:space:]]*//p' "$work/create.log")
new_reports || { echo "test-daw: creating the session reported a fault"; exit 1; }
[ -n "$index" ] || { cat "$work/create.log"; echo "test-daw: the session was not created"; exit 1; }
[[ "$latency" =~ ^[0-9]+$ ]] || { cat "$work/create.log"; echo "test-daw: the session reported no output latency"; exit 1; }

# The export covers the session range: four seconds from the start (the chord is held for two
# from 0.1 s).
python3 - "$session/vardex.ardour" <<'PY'
import sys
path = sys.argv[1]
text = open(path, encoding="utf-8").read()
superclocks = 282240000 * 4
location = ('<Locations>\n    <Location id="900001" name="session" start="a0" end="a%d" '
            'flags="IsSessionRange" locked="0" timestamp="0" cue="0"/>\n  </Locations>' % superclocks)
if "<Locations/>" not in text:
    sys.exit("test-daw: unexpected session file layout")
open(path, "w", encoding="utf-8").write(text.replace("<Locations/>", location, 1))
PY

# Ardour 7.3's export tool sometimes never starts: its main thread waits for the butler, which
# waits inside its transport work. It happens as often with Ardour's own synthesiser on the
# track, with every plug-in thread idle, so a stalled export is retried (up to five times)
# and counted apart; any other failure (a crash, an error exit, no file) fails the test.
# Returns 0 for an export, 1 for a failure, 2 when every attempt stalled.
export_once() { # output log
    local attempt rc
    for attempt in 1 2 3 4 5; do
        rm -f "$1"
        rc=0
        in_ardour 60 ardour7-export "$session" vardex -o "$1" > "$2" 2>&1 || rc=$?
        if [ "$rc" -ne 124 ]; then
            [ "$rc" -eq 0 ] && [ -s "$1" ] && return 0
            return 1
        fi
        stalls=$((stalls + 1))
    done
    return 2
}

crashes=0
stalls=0
unstarted=0
exports=()
for run in $(seq 1 "$runs"); do
    out="$work/export-$run.wav"
    result=0
    export_once "$out" "$work/export-$run.log" || result=$?
    new_reports || result=1
    if [ "$result" -eq 2 ]; then
        unstarted=$((unstarted + 1))
        continue
    elif [ "$result" -ne 0 ]; then
        crashes=$((crashes + 1))
        echo "test-daw: run $run failed:"; tail -20 "$work/export-$run.log"
        continue
    fi
    exports+=("$out")
    if [ "$run" -eq 1 ]; then
        # Save and reload in a fresh process between the first and the later exports.
        value=$(in_ardour 300 ardour7-lua tests/daw/read_parameter.lua "$session" "$index" 2>&1 \
                | sed -n 's/^parameter[[:space:]]*//p')
        new_reports || { echo "test-daw: reloading and saving the session reported a fault"; exit 1; }
        python3 -c "import sys; v=float('${value:-nan}'); sys.exit(0 if abs(v - $cutoff) < 1e-3 else 1)" \
            || { echo "test-daw: Cutoff after reload is '${value}', expected $cutoff"; exit 1; }
    fi
done

[ ${#exports[@]} -gt 0 ] || { echo "test-daw: no export succeeded"; exit 1; }
python3 tests/daw/check_exports.py --latency "$latency" "${exports[@]}"
echo "test-daw: $((runs - crashes - unstarted)) passed, $crashes failed ($stalls stalled exports of Ardour retried, $unstarted runs never started)"
[ "$crashes" -eq 0 ]
