#!/usr/bin/env bash
# The windows as a screen reader reads them: ZX917A and the station under Xvfb, on a private
# D-Bus session with the AT-SPI registry, read by tests/a11y/atspi_read.py through pyatspi, and
# driven by keys alone. Usage: a11y.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -z "${ZX917_A11Y_INNER:-}" ]; then
    exec env ZX917_A11Y_INNER=1 dbus-run-session -- "$0" "$@" 2> >(grep -v "Failed to set fd limit" >&2)
fi
work="$(mktemp -d)"
pids=()
source "$here/../../tools/x_window.sh"
trap 'end_started "$work"' EXIT
read_tree() { /usr/bin/python3 "$here/atspi_read.py" "$@"; }

start_xvfb "$work" 1280x1024x24
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 XDG_RUNTIME_DIR="$work"
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids+=($!)

cp "$build/program/ZX917A" "$build/program/ZX917A.HLP" "$build/program/Filemove.avi" "$work/"
mkdir -p "$work/HEX"
"$build/tools/zx917-mkfile" --revision A.02.00 --bytes 20000 "$work/HEX/GOOD_SMALL.HEX" >/dev/null
"$build/tools/zx917-sim" --link "$work/COM1" --revision A.01.02 --program-delay 300 \
    --expect "$work/HEX/GOOD_SMALL.HEX" --report "$work/report.json" >/dev/null 2>&1 &
pids+=($!)
sim=$!
for _ in $(seq 100); do [ -e "$work/COM1" ] && break; sleep 0.1; done

# The wizard: a whole download by keys alone, every page and box read on the way.
(cd "$work" && exec env ZX917_HISTORY="$work/history.sqlite" ZX917_COM1="$work/COM1" ./ZX917A >/dev/null 2>"$work/wizard.log") &
pids+=($!)
wizard=$!
for _ in $(seq 100); do id=$(xdotool search --onlyvisible --name "Quorvex ZX917" 2>/dev/null | head -1) && [ -n "$id" ] && break; sleep 0.1; done
xdotool windowfocus --sync "$id"
read_tree ${ZX917_A11Y_VERBOSE:+-v} download ZX917A GOOD_SMALL.HEX || {
    echo "the wizard said:"; cat "$work/wizard.log"
    echo "the display $DISPLAY: $(xdpyinfo 2>&1 | head -1); servers: $(pgrep -a Xvfb | tr "\n" ";")"
    exit 1
}
wait "$wizard" || true
kill "$sim"
wait "$sim" || true
grep -q '"verdict": "success"' "$work/report.json" || { echo "FAIL: the instrument did not confirm"; exit 1; }

echo "the instrument confirmed the download"

# The station with two named slots, one of them there.
(cd "$work" && exec env ZX917_HISTORY="$work/history.sqlite" XDG_CONFIG_HOME="$work/config" "$build/tools/zx917-station" \
    --file "$work/HEX/GOOD_SMALL.HEX" --slot "bench 1=$work/HEX" --slot "bench 2=$work/gone" --operator "A. Tester" \
    >/dev/null 2>&1) &
pids+=($!)
for _ in $(seq 100); do id=$(xdotool search --onlyvisible --name "ZX917 Download Station" 2>/dev/null | head -1) && [ -n "$id" ] && break; sleep 0.1; done
xdotool windowfocus --sync "$id"
read_tree ${ZX917_A11Y_VERBOSE:+-v} station zx917-station
