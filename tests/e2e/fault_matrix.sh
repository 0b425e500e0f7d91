#!/usr/bin/env bash
# The fault matrix: zx917-download (its test build, with 20 ms ticks) against zx917-sim on a
# pseudo-terminal for the simulator's faults. Success exactly when the instrument confirmed, the
# right message otherwise, the port put back on the user's settings, and no process left behind.
# Usage: fault_matrix.sh BUILD_DIR
set -uo pipefail
bin="$1/tools"
what="fault matrix"
. "$(dirname "${BASH_SOURCE[0]}")/preamble.sh"
export ZX917_TICK_MS=20
"$bin/zx917-mkfile" --bytes 8000 "$work/NEW.HEX" >/dev/null

# name | simulator options | exit status: 0 success, 1 failed, 3 the line hung up, 4 not
#      identified | the program's own options, when they differ from the defaults
matrix=(
    "plain||0"
    "noise|--noise|0"
    "newer file on an older revision|--revision A.00.09|0"
    "long programming delay|--program-delay 600|0"
    "line rate|--line-rate|0"
    "quiet after REVC|--quiet-after-revc|0"
    "terminator LF|--terminator lf|0|--terminator lf"
    "terminator CR|--terminator cr|0|--terminator cr"
    "instrument at 19200 8E1|--settings 19200,e,8,1|0|--settings 19200,e,8,1"
    "XON/XOFF on the user's line||0|--xon"
    "settings that differ from the instrument's|--settings 19200,n,8,1|4"
    "slow OPEN|--open-delay 800|0"
    "slow answers|--answer-delay 30|0"
    "restart once|--fault restart:P2:3:1|0"
    "restart twice|--fault restart:P4:2:2|0"
    "restart three times|--fault restart:P1:2:3|1"
    "identity only|--idn-only|1"
    "no download mode|--no-download-mode|4"
    "wrong REVC|--wrong-revc|1"
    "hang-up mid-transfer|--fault hangup:DL:20|3"
    "silent at *CLS|--fault silent:*CLS|0"
    "silent at the error query|--fault silent:SYSTem:ERRor?|1"
    "silent at *IDN?|--fault silent:*IDN?|0"
    "silent at MAINTENANCE|--fault silent:MAINTENANCE:DOWNLOAD|4"
    "silent at REVD (identification)|--fault silent:REVD|4"
    "silent at REVD (new revision)|--fault silent:REVD:2|1"
    "silent at OPEN|--fault silent:OPEN|1"
    "silent at a record|--fault silent:DL:12|1"
    "silent at a last record|--fault silent:DLE:2|1"
    "silent at REBOOT|--fault silent:REBOOT|1"
    "silent once at *IDN? then answered|--fault silent:*IDN?:1:1|0"
    "silent once at a record then answered|--fault silent:DL:7:1|0"
    "abort at *IDN? (stage 0 and 1)|--fault abort:*IDN?|0"
    "abort at MAINTENANCE (stage 2)|--fault abort:MAINTENANCE:DOWNLOAD|4"
    "abort at OPEN (stage 3)|--fault abort:OPEN|1"
    "abort at a record of MPU (stage 7)|--fault abort:DL:170|1"
    "abort at REBOOT (stage 8)|--fault abort:REBOOT|1"
    "garbled error answer|--fault garble:SYSTem:ERRor?|1"
    "garbled identity|--fault garble:*IDN?|0"
    "garbled record answer|--fault garble:DL:9|1"
    "erase refused|--fault refuse:EP:2|1"
    "parity kept across a silent instrument|--settings 9600,e,8,1 --fault silent:MAINTENANCE:DOWNLOAD|4|--settings 9600,e,8,1"
    "silent at 19200,o,7,2 with XON/XOFF|--settings 19200,o,7,2 --fault silent:MAINTENANCE:DOWNLOAD|4|--settings 19200,o,7,2 --xon"
    "a second identification after a failed one|--settings 9600,e,8,1 --fault silent:MAINTENANCE:DOWNLOAD:1:2|0|--settings 9600,e,8,1 --tries 2"
)

failures=0
for row in "${matrix[@]}"; do
    IFS='|' read -r name simargs want progargs <<<"$row"
    # shellcheck disable=SC2206
    extra=($progargs)
    # The port must be left on the user's settings and handshaking, exactly as written.
    user="$(grep -o -- '--settings [^ ]*' <<<"$progargs" | cut -d' ' -f2)"
    hs=$([[ "$progargs" == *--xon* ]] && echo 1 || echo 0)
    rm -f "$work/trace.txt"
    # shellcheck disable=SC2086
    start_sim com1 --expect "$work/NEW.HEX" $simargs
    timeout 120 "$bin/zx917-download-fasttick" download --port "$work/com1" --file "$work/NEW.HEX" \
        --yes --trace "$work/trace.txt" "${extra[@]}" >"$work/out" 2>"$work/err"
    rc=$?
    stop_sim
    problems=()
    [ "$rc" = "$want" ] || problems+=("exit $rc, not $want")
    case "$want" in
    0) grep -q "Download successfully completed." "$work/out" || problems+=("no completion") ;;
    4) grep -q "^Communication port does not exist,$" "$work/err" || problems+=("no entry 0")
       grep -q "Download failed." "$work/err" && problems+=("a transfer was started") ;;
    *) grep -q "^Download failed.$" "$work/err" || problems+=("no 'Download failed.'") ;;
    esac
    # Never success that the instrument did not confirm, never a failure that it did.
    confirmed=$(grep -c '"confirmed": true' "$work/com1.json")
    [ "$((rc == 0))" = "$confirmed" ] || problems+=("exit $rc but the instrument's confirmation is $confirmed")
    # Every close, also after a failed identification that is tried again, on the user's settings.
    grep -q "port closed at" "$work/trace.txt" || problems+=("the port was never closed")
    grep "port closed at" "$work/trace.txt" | grep -v "port closed at ${user:-9600,n,8,1} handshaking $hs\$" |
        grep -q . && problems+=("port not put back: $(grep "port closed at" "$work/trace.txt" | tail -1)")
    pgrep -f "$work/com1" >/dev/null && problems+=("a process was left behind")
    if [ ${#problems[@]} -eq 0 ]; then
        echo "ok      $name"
    else
        failures=$((failures + 1))
        echo "FAILED  $name: ${problems[*]}"
        sed 's/^/    /' "$work/err" | tail -5
    fi
done
echo "$((${#matrix[@]} - failures)) of ${#matrix[@]} fault cases behaved"
[ "$failures" = 0 ]
