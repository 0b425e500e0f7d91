#!/usr/bin/env bash
# Screenshots of the six wizard pages and the file chooser, taken under Xvfb with the real
# ZX917A against zx917-sim, by clicks at the places the pages are designed with and keys.
#   tools/screenshots.sh [OUTPUT_DIR]     (docs/screenshots by default)
set -euo pipefail
zx917_root="$(cd "$(dirname "$0")/.." && pwd)"
source "$zx917_root/tools/deps.sh"
ensure_deps
need=()
for p in xvfb xdotool imagemagick; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${need[@]}"
fi
build_project "$zx917_root/build" >/dev/null
out="${1:-$zx917_root/docs/screenshots}"
mkdir -p "$out"
bin="$zx917_root/build/tools"
work="$(mktemp -d)"
pids=()
source "$zx917_root/tools/x_window.sh"
trap 'end_started "$work"' EXIT

# A program folder of its own, with the help file, the clip and a demo file in "HEX".
cp "$zx917_root/build/program/ZX917A" "$zx917_root/build/program/ZX917A.HLP" \
    "$zx917_root/build/program/Filemove.avi" "$work/"
mkdir -p "$work/HEX"
# A name as a browser saves it, long enough to need the name box's smaller font.
"$bin/zx917-mkfile" --revision A.02.00 --bytes 60000 "$work/HEX/zx917_firmware_2026_final.HEX" >/dev/null
# Signed by a maker's key of the moment, trusted for this run alone.
mkdir -p "$work/keys"
minisign -G -W -p "$work/keys/quorvex-release.pub" -s "$work/release.key" >/dev/null
sed -i '1s/.*/untrusted comment: Quorvex release key/' "$work/keys/quorvex-release.pub"
minisign -S -s "$work/release.key" -m "$work/HEX/zx917_firmware_2026_final.HEX" >/dev/null
"$bin/zx917-sim" --link "$work/COM1" --revision A.01.02 --line-rate --program-delay 1500 \
    2>/dev/null >/dev/null &
pids+=($!)
start_xvfb "$work" 1280x800x24
for _ in $(seq 50); do [ -e "$work/COM1" ] && break; sleep 0.1; done
cd "$work"
ZX917_HISTORY="$work/history.sqlite" XDG_RUNTIME_DIR="$work" ZX917_COM1="$work/COM1" ZX917_TRUSTED_KEYS="$work/keys" "$work/ZX917A" >/dev/null 2>&1 &
first=$!
pids+=($!)

shot() { sleep "${3:-0.5}"; import -window "$1" "$out/$2.png"; echo "$out/$2.png"; }
# Clicks at a place given in twips of the window's client area.
click() { xdotool mousemove --window "$1" $(($2 / 15)) $(($3 / 15)) click 1; }
next() { click "$main" 4560 4140; }  # the forward button of the button row

main=$(window "Quorvex ZX917 Download Program Ver.02.01")
shot "$main" page0-introduction 1
next
shot "$main" page1-settings
next
shot "$main" page2-firmware 3
click "$main" 2040 3000  # "Select the Download File for the New Firmware"
chooser=$(window Open)
shot "$chooser" chooser-open
click "$chooser" 3000 3590  # the name box
xdotool type --delay 50 "zx917_firmware_2026_final.HEX"
xdotool key Return
shot "$chooser" chooser-checked
xdotool key Return  # "&Open" has the focus
shot "$main" page2-file-chosen 1
next
shot "$main" page3-confirmation
cp "$out/page3-confirmation.png" "$out/page3-long-name.png"
next
xdotool key Return  # "OK to start the download?"
shot "$main" page4-transfer 6
# The completion page has nothing where the transfer page has its progress bar.
for _ in $(seq 180); do
    sleep 1
    import -window "$main" "$work/now.png"
    [ "$(convert "$work/now.png" -crop 440x1+90+205 +repage -format '%k' info:)" = 1 ] && break
done
shot "$main" page5-completion 1
click "$main" 4560 4140  # "&Confirm"
xdotool key Return       # "OK to exit the download program?"

# A failure with its reason: an instrument that aborts in the middle of the transfer.
"$bin/zx917-sim" --link "$work/COM9" --revision A.01.02 --fault abort:DL:40 2>/dev/null >/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -e "$work/COM9" ] && ! kill -0 "$first" 2>/dev/null && break; sleep 0.1; done
ZX917_HISTORY="$work/history.sqlite" XDG_RUNTIME_DIR="$work" ZX917_COM1="$work/COM9" ZX917_TRUSTED_KEYS="$work/keys" "$work/ZX917A" >/dev/null 2>&1 &
pids+=($!)
main=$(window "Quorvex ZX917 Download Program Ver.02.01")
sleep 1
next
sleep 0.5
next
sleep 3
click "$main" 2040 3000
chooser=$(window Open)
click "$chooser" 3000 3590
xdotool type --delay 30 "zx917_firmware_2026_final.HEX"
xdotool key Return
sleep 0.5
xdotool key Return
sleep 1
next
sleep 0.5
next
xdotool key Return  # "OK to start the download?"
failed=$(window "Quorvex ZX917 Download Program")
sleep 1
import -window root -crop "$(xdotool getwindowgeometry --shell "$failed" | awk -F= '/^WIDTH/{w=$2}/^HEIGHT/{h=$2}/^X/{x=$2}/^Y/{y=$2} END{print w"x"h"+"x"+"y}')" "$out/failure-reason.png"
echo "$out/failure-reason.png"
xdotool key Return

# The station with three rows at different states: one done, one in its transfer, one whose
# port is not there.
# Stable names as /dev/serial/by-id gives them: they differ only at their end.
mkdir -p "$work/serial/by-id"
for n in 1 2; do
    "$bin/zx917-sim" --link "$work/S$n" --revision A.01.02 \
        --identity "Quorvex,ZX917,SN00000000$n,FW" $([ "$n" = 2 ] && echo --line-rate) \
        2>/dev/null >/dev/null &
    pids+=($!)
done
for _ in $(seq 50); do [ -e "$work/S1" ] && [ -e "$work/S2" ] && break; sleep 0.1; done
by1="$work/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3D4-if00-port0"
by2="$work/serial/by-id/usb-FTDI_FT232R_USB_UART_E5F6A7B8-if00-port0"
ln -s "$work/S1" "$by1"
ln -s "$work/S2" "$by2"
ZX917_HISTORY="$work/history.sqlite" XDG_CONFIG_HOME="$work/config" "$zx917_root/build/tools/zx917-station" \
    --file "$work/HEX/zx917_firmware_2026_final.HEX" --port "$by1" --port "$by2" --port /dev/ttyUSB7 \
    --trusted-keys "$work/keys" --operator "A. Tester" \
    --start >/dev/null 2>&1 &
pids+=($!)
station=$(window "ZX917 Download Station")
shot "$station" station 8
