#!/usr/bin/env bash
# End to end: zx917-download with the Qt serial adapter against zx917-sim on a pseudo-terminal,
# with real timers. Usage: e2e.sh SCENARIO BUILD_DIR
set -uo pipefail
scenario="$1"
bin="$2/tools"
what="$scenario"
. "$(dirname "${BASH_SOURCE[0]}")/preamble.sh"
make_file() { "$bin/zx917-mkfile" "$@" "$work/NEW.HEX" >/dev/null || fail "zx917-mkfile"; }

case "$scenario" in
identify)
    # The instrument is left as it was found: no download mode, the identity's revision. With
    # --download-mode: the wizard's whole identification, and the word of what it leaves.
    for mode in "" --download-mode; do
        start_sim com1 --revision B.03.07
        timeout 60 "$bin/zx917-download" identify $mode --port "$work/com1" >"$work/out" 2>"$work/err" || fail "identify $mode exited $?"
        stop_sim
        expect_in "current revision: B.03.07" "$work/out"
        expect_in "AMPS flag: $([ -n "$mode" ] && echo 1 || echo "not read")" "$work/out"
        [ -n "$mode" ] || expect_not_in "MAINTENANCE:DOWNLOAD" "$work/com1.json"
        [ -n "$mode" ] && expect_in "in its download mode: switch it off and on" "$work/err" || expect_not_in "download mode" "$work/err"
    done
    # Entered at the user's speed, answered at the download speed.
    expect_in '{"command": "MAINTENANCE:DOWNLOAD", "settings": "9600,*,*,1"' "$work/com1.json"
    expect_in '{"command": "REVD X.XX.XX", "settings": "38400,*,*,1"' "$work/com1.json"
    expect_not_in "answer lost" "$work/com1.err"
    ;;
fault-matrix)
    # Each way a download ends, through the real adapter with the test build's 20 ms ticks: its
    # exit status and message, success exactly when the instrument confirmed, and every close
    # (also after a failed identification tried again) on the user's settings as written.
    export ZX917_TICK_MS=20
    make_file --bytes 8000
    # simulator options | exit status | the program's options
    for row in "|0|" "--noise --fault silent:DL:7:1|0|" "--fault restart:P1:2:3|1|" "--fault abort:DL:5|1|" "--wrong-revc|1|" \
        "--fault hangup:DL:20|3|" "--fault silent:MAINTENANCE:DOWNLOAD|4|" "--settings 19200,n,8,1|4|" \
        "--terminator lf|0|--terminator lf --xon" "--settings 19200,o,7,2 --fault silent:MAINTENANCE:DOWNLOAD|4|--settings 19200,o,7,2" \
        "--settings 9600,e,8,1 --fault silent:MAINTENANCE:DOWNLOAD:1:2|0|--settings 9600,e,8,1 --tries 2"; do
        IFS='|' read -r simargs want progargs <<<"$row"
        rm -f "$work/trace.txt"
        # shellcheck disable=SC2086
        start_sim com1 --expect "$work/NEW.HEX" $simargs
        # shellcheck disable=SC2086
        timeout 120 "$bin/zx917-download-fasttick" download --port "$work/com1" --file "$work/NEW.HEX" --yes \
            --trace "$work/trace.txt" $progargs >"$work/out" 2>"$work/err"
        status=$?
        stop_sim
        what="fault matrix: $simargs"
        expect_status "$want" $status "$work/err"
        case "$want" in
        0) expect_in "Download successfully completed." "$work/out" ;;
        4) expect_in "Communication port does not exist," "$work/err" && expect_not_in "Download failed." "$work/err" ;;
        *) expect_in "Download failed." "$work/err" ;;
        esac
        [ "$(grep -c '"confirmed": true' "$work/com1.json")" = "$((want == 0))" ] || fail "the instrument's confirmation"
        user="$(grep -o -- '--settings [^ ]*' <<<"$progargs" | cut -d' ' -f2)"
        closes="$(grep "port closed at" "$work/trace.txt")" || fail "the port was never closed"
        grep -qv "port closed at ${user:-9600,n,8,1} handshaking $([[ "$progargs" == *--xon* ]] && echo 1 || echo 0)\$" <<<"$closes" &&
            fail "port not put back: $closes"
    done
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
        timeout 60 "$bin/zx917-download" download --port "$work/com1" --file "$work/$file" --yes >"$work/out" 2>"$work/err"
        status=$?
        stop_sim
        expect_status 5 $status "$work/err" "$file"
        expect_not_in '"command"' "$work/com1.json"
        expect_not_in "download mode" "$work/err"
    done
    ;;
signed)
    # Only the maker's firmware: a file signed by a trusted key goes in byte for byte and its row
    # names the key; one record changed (its checksum right) under the old signature is refused
    # before the port is opened, under either policy; an unsigned file goes in under prefer
    # alone, recorded as unsigned. Keys and signatures are made by minisign itself.
    export ZX917_TICK_MS=20
    mkdir "$work/keys"
    minisign -G -W -p "$work/keys/maker.pub" -s "$work/maker.key" >/dev/null 2>&1 || fail "minisign -G"
    id="$(sed -n '1s/.*public key //p' "$work/keys/maker.pub" | xargs printf '%16s' | tr ' ' 0)"  # leading zeros too
    make_file --bytes 8000
    python3 - "$work/NEW.HEX" "$work/CHANGED.HEX" <<'PY'
import sys
b = bytearray(open(sys.argv[1], "rb").read())
i = b.index(b"\r\n", b.index(b"[MDSP")) + 2  # the first record: two length bytes, then N
n = b[i] * 256 + b[i + 1]
b[i + 7] = (b[i + 7] + 1) & 0xFF      # its first data byte
b[i + 1 + n] = (b[i + 1 + n] - 1) & 0xFF  # and its checksum, so that the record holds
open(sys.argv[2], "wb").write(b)
PY
    "$bin/zx917-download" check "$work/CHANGED.HEX" >"$work/out" 2>&1 || fail "the changed file's records do not hold"
    minisign -S -s "$work/maker.key" -m "$work/NEW.HEX" >/dev/null 2>&1 || fail "minisign -S"
    "$bin/zx917-download" check --json --trusted-keys "$work/keys" "$work/NEW.HEX" >"$work/out" || fail "check"
    expect_in "\"signature\": {\"state\": \"valid\", \"key_id\": \"$id\", \"key_name\": \"maker\"" "$work/out"
    cp "$work/NEW.HEX.minisig" "$work/CHANGED.HEX.minisig"
    cp "$work/NEW.HEX" "$work/UNSIGNED.HEX"
    # file | options | exit status | the row's signature, or why the file was refused
    refused="its signature does not hold" unsigned="not signed: this station takes only signed firmware"
    for row in "NEW.HEX||0|,valid,$id," "CHANGED.HEX||5|$refused" "CHANGED.HEX|--require-signature|5|$refused" \
        "UNSIGNED.HEX|--require-signature|5|$unsigned" "UNSIGNED.HEX||0|,unsigned,,"; do
        IFS='|' read -r file options want said <<<"$row"
        what="signed: $file $options"
        start_sim com1 --expect "$work/$file"
        # shellcheck disable=SC2086
        timeout 120 "$bin/zx917-download-fasttick" download --port "$work/com1" --file "$work/$file" --yes --json \
            --trusted-keys "$work/keys" $options >"$work/out" 2>"$work/err"
        status=$?
        stop_sim
        expect_status "$want" $status "$work/out"
        if [ "$want" = 0 ]; then
            expect_in '"verdict": "success"' "$work/com1.json"
            "$bin/zx917-download" history --csv | sed -n 2p >"$work/row"  # the newest attempt
            expect_in "$said" "$work/row"
        else
            expect_not_in '"command"' "$work/com1.json"
            expect_in "$said" "$work/out"
        fi
    done
    ;;
no-port)
    timeout 30 "$bin/zx917-download" identify --port "$work/none" >"$work/out" 2>"$work/err" \
        && fail "identify on a missing port succeeded"
    expect_in "Communication port does not exist," "$work/err"
    expect_in "none does not exist" "$work/err"
    # Com2 on a machine that lists fewer than two ports names nothing, and says so.
    ZX917_COM2="" ZX917_COM1=/nonexistent/one timeout 30 "$bin/zx917-download" identify --port Com2 >"$work/out" 2>"$work/err"
    [ "$("$bin/zx917-download" doctor | grep -c '^Com')" -ge 2 ] || expect_in "Com2 names no serial port here" "$work/err"
    ;;
*)
    fail "unknown scenario"
    ;;
esac
echo "PASS ($scenario)"
