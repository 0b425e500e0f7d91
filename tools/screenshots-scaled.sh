#!/usr/bin/env bash
# The six pages and the chooser at a screen scale (150 % or 200 %), driven by keys alone under
# Xvfb against zx917-sim:  tools/screenshots-scaled.sh SCALE [OUTPUT_DIR]   (SCALE: 1.5, 2)
set -euo pipefail
zx917_root="$(cd "$(dirname "$0")/.." && pwd)"
scale="${1:?scale, e.g. 1.5}"
out="${2:-$zx917_root/docs/screenshots}"
percent=$(awk "BEGIN { print int($scale * 100) }")
mkdir -p "$out"
bin="$zx917_root/build/tools"
work="$(mktemp -d)"
pids=()
source "$zx917_root/tools/x_window.sh"
trap 'end_started "$work"' EXIT
cp "$zx917_root/build/program/ZX917A" "$zx917_root/build/program/ZX917A.HLP" \
    "$zx917_root/build/program/Filemove.avi" "$work/"
mkdir -p "$work/HEX"
"$bin/zx917-mkfile" --revision A.02.00 --bytes 20000 "$work/HEX/zx917_firmware_2026_final.HEX" >/dev/null
"$bin/zx917-sim" --link "$work/COM1" --revision A.01.02 --line-rate --program-delay 1500 >/dev/null 2>&1 &
pids+=($!)
start_xvfb "$work" 1600x1200x24
for _ in $(seq 50); do [ -e "$work/COM1" ] && break; sleep 0.1; done
(cd "$work" && exec env QT_SCALE_FACTOR="$scale" ZX917_HISTORY="$work/history.sqlite" XDG_RUNTIME_DIR="$work" \
    ZX917_COM1="$work/COM1" ./ZX917A >/dev/null 2>&1) &
pids+=($!)
shot() { sleep "${3:-0.7}"; import -window "$1" "$out/$2-$percent.png"; echo "$out/$2-$percent.png"; }
keys() { xdotool key --delay 80 "$@"; }
main=$(window "Quorvex ZX917 Download Program Ver.02.01")
xdotool windowfocus --sync "$main"
shot "$main" page0-introduction 1
keys alt+n
shot "$main" page1-settings
keys alt+n
shot "$main" page2-firmware 3
keys space  # the file button has the focus
chooser=$(window Open)
keys Tab Tab Tab  # Lookin, the folders, the files: to the name box
xdotool type --delay 40 "zx917_firmware_2026_final.HEX"
keys Return
shot "$chooser" chooser-checked
keys alt+o
shot "$main" page2-file-chosen
keys alt+n
shot "$main" page3-confirmation
keys alt+e
sleep 0.5
keys Return  # "OK to start the download?"
shot "$main" page4-transfer 3
sleep 14
shot "$main" page5-completion
