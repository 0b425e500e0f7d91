#!/usr/bin/env bash
# End to end: zx917-download with the Qt serial adapter against zx917-sim on a pseudo-terminal,
# with real timers. Usage: e2e.sh SCENARIO BUILD_DIR
set -uo pipefail
scenario="$1"
bin="$2/tools"
what="$scenario"
. "$(dirname "${BASH_SOURCE[0]}")/preamble.sh"
make_file() { "$bin/zx917-mkfile" "$@" "$work/NEW.HEX" >/dev/null || fail "zx917-mkfile"; }
download() {
    timeout 120 "$bin/zx917-download" download --port "$work/com1" --file "$work/NEW.HEX" --yes \
        --trace "$work/trace.txt" "$@" >"$work/out" 2>"$work/err"
}

case "$scenario" in
identify)
    # The instrument is left as it was found: no download mode, the identity's revision.
    start_sim com1 --revision B.03.07
    timeout 60 "$bin/zx917-download" identify --port "$work/com1" >"$work/out" 2>"$work/err" \
        || fail "identify exited $?"
    stop_sim
    expect_in "current revision: B.03.07" "$work/out"
    expect_in "AMPS flag: not read" "$work/out"
    expect_not_in "MAINTENANCE:DOWNLOAD" "$work/com1.json"
    expect_not_in "download mode" "$work/err"
    # --download-mode: the wizard's whole identification, and the word of what it leaves.
    start_sim com1 --revision B.03.07
    timeout 60 "$bin/zx917-download" identify --download-mode --port "$work/com1" >"$work/out" \
        2>"$work/err" || fail "identify --download-mode exited $?"
    stop_sim
    expect_in "current revision: B.03.07" "$work/out"
    expect_in "AMPS flag: 1" "$work/out"
    expect_in "in its download mode: switch it off and on" "$work/err"
    # Entered at the user's speed, answered at the download speed.
    expect_in '{"command": "MAINTENANCE:DOWNLOAD", "settings": "9600,*,*,1"' "$work/com1.json"
    expect_in '{"command": "REVD X.XX.XX", "settings": "38400,*,*,1"' "$work/com1.json"
    expect_not_in "answer lost" "$work/com1.err"
    ;;
download-srec)
    # S-records with noise between the answers; the Intel HEX file and the line's faults are
    # the fault matrix's.
    make_file --bytes 40000 --srec
    start_sim com1 --once --expect "$work/NEW.HEX" --noise
    download || fail "download exited $? $(cat "$work/err")"
    wait_sim
    expect_in "Download successfully completed." "$work/out"
    expect_in '"verdict": "success"' "$work/com1.json"
    expect_in "TX [38400,E,8,1 hs3] REBOOT" "$work/trace.txt"
    ;;
refused-file)
    # A file that is missing, empty, a folder or damaged is refused before the port is opened:
    # the instrument hears nothing and stays as it was.
    make_file --bytes 8000
    head -c 5000 "$work/NEW.HEX" >"$work/CUT.HEX"
    : >"$work/EMPTY.HEX"
    mkdir "$work/FOLDER.HEX"
    for file in MISSING.HEX EMPTY.HEX FOLDER.HEX CUT.HEX; do
        start_sim com1
        timeout 60 "$bin/zx917-download" download --port "$work/com1" --file "$work/$file" --yes \
            >"$work/out" 2>"$work/err"
        status=$?
        stop_sim
        [ $status = 5 ] || { cat "$work/err" >&2; fail "$file: exit status $status, not 5"; }
        expect_not_in '"command"' "$work/com1.json"
        expect_not_in "download mode" "$work/err"
    done
    ;;
no-port)
    timeout 30 "$bin/zx917-download" identify --port "$work/none" >"$work/out" 2>"$work/err" \
        && fail "identify on a missing port succeeded"
    expect_in "Communication port does not exist," "$work/err"
    expect_in "none does not exist" "$work/err"
    # Com2 on a machine that lists fewer than two ports names nothing, and says so.
    if [ "$("$bin/zx917-download" doctor | grep -c '^Com')" -lt 2 ]; then
        ZX917_COM2="" timeout 30 "$bin/zx917-download" download --port Com2 --file "$work/none.HEX" \
            >"$work/out" 2>"$work/err"
        [ $? = 3 ] || fail "download --port Com2 with no second port: exit status not 3"
        expect_in "Com2 names no serial port here" "$work/err"
    fi
    ;;
*)
    fail "unknown scenario"
    ;;
esac
echo "PASS ($scenario)"
