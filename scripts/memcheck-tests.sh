#!/usr/bin/env bash
# Runs the cases that close an editor, or delete a control or a page, in the middle of a
# gesture under valgrind's memcheck. What such a case guards against is a read or write of
# memory already freed (a control's drag ending as it is deleted, calling back into a
# half-destroyed editor): a plain run passes whatever that memory still holds, memcheck
# reports it. CTest runs this as the test "MemcheckMidGesture".
#   scripts/memcheck-tests.sh PATH/TO/vardex-tests
set -euo pipefail

program=${1:?usage: scripts/memcheck-tests.sh PATH/TO/vardex-tests}

# Every case whose editor, page or control goes away while a gesture on it is open. They run
# headless (no display), and each takes at most about 30 seconds under memcheck.
cases=(
    WavetableEditor.ADriveTurnCutShortByTheEditorGoingIsCommitted
    MainUIWavetableEditor.LoadsThatRebuildTheFramesCloseTheEditorFirst
    MainUIAmpEnvelope.EveryGestureBegunEndsWhenItsControlGoesAwayMidDrag
    DisplayGestures.EveryDisplayDragReachesTheHostAsBeginValuesEnd
    DisplayGestures.EveryActionThatMovesABoundControlReachesTheHostAsBeginValueEnd
    DisplayGestures.AHandleWhoseBandTurnsLowPassMidDragKeepsEveryValueInsideAGesture
    DisplayGestures.AKnobDeletedWhileADisplayTurnsItEndsItsGestureOnce
    ModulationPages.AMenuAnsweredAfterItsPageIsGoneChangesNothing
    QuixAudioParameter.ControlsDeletedWithoutDetachingAreForgotten
)

if ! command -v valgrind >/dev/null 2>&1; then
    echo "valgrind is not installed (scripts/setup.sh installs it): the mid-gesture cases cannot be checked" >&2
    exit 1
fi

filter=$(IFS=:; echo "${cases[*]}")
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# The test program counts heap allocations by replacing operator new and delete with glibc's
# own allocator, which memcheck takes for memory allocated with new and released with free:
# those pairs are not reported. Leaks are the sanitizer run's business.
status=0
valgrind --error-exitcode=99 --show-mismatched-frees=no --leak-check=no --num-callers=40 \
    "$program" --gtest_filter="$filter" >"$log" 2>&1 || status=$?
cat "$log"

# A case renamed or removed must not leave the check quietly smaller.
passed=$(grep -c '^\[       OK \] ' "$log" || true)
if [ "$passed" -ne "${#cases[@]}" ]; then
    echo "memcheck: ${#cases[@]} cases listed, $passed passed" >&2
    [ "$status" -ne 0 ] || status=1
fi
if [ "$status" -eq 99 ]; then
    echo "memcheck: invalid memory use in a mid-gesture case (see the report above)" >&2
fi
exit "$status"
