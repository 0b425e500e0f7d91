#!/usr/bin/env bash
# Runs the window tests (the end-to-end window tests and the tests/ui window tests) again and
# again, to show that they neither hang nor depend on how fast the machine is. Not run by CI.
#   tools/repeat-window-tests.sh [--busy] [RUNS] [BUILD_DIR]
# --busy keeps both cores busy with two busy loops beside the tests. Each run of a test binary
# has a ceiling of 170 s (ctest allows 180); the script stops at the first failing run.
set -euo pipefail
busy=0
[ "${1:-}" = "--busy" ] && busy=1 && shift
runs="${1:-20}"
build="${2:-$(cd "$(dirname "$0")/.." && pwd)/build}"
loops=()
cleanup() { [ ${#loops[@]} -gt 0 ] && kill "${loops[@]}" 2>/dev/null || true; }
trap cleanup EXIT
if [ "$busy" = 1 ]; then
    for _ in 1 2; do bash -c 'while :; do :; done' & loops+=($!); done
    echo "two busy loops: ${loops[*]}"
fi
export QT_QPA_PLATFORM=offscreen
log="$(mktemp)"
start=$SECONDS
for n in $(seq "$runs"); do
    for t in zx917_ui_e2e_tests zx917_ui_tests; do
        t0=$SECONDS
        if ! timeout 170 "$build/tests/$t" >"$log" 2>&1; then
            grep -E "FAILED|Failure|gave up|unexpected" "$log" | head -20 || true
            echo "run $n: $t FAILED (log: $log)"
            exit 1
        fi
        printf 'run %2d: %-20s passed in %3d s\n' "$n" "$t" $((SECONDS - t0))
    done
done
rm -f "$log"
echo "$runs runs of both passed in $((SECONDS - start)) s$([ "$busy" = 1 ] && echo " with both cores busy")"
