#!/usr/bin/env bash
# What laptops and adapters do to a download, end to end with zx917-download against zx917-sim
# on a pseudo-terminal: a port held by another program, a port the user may not open, Ctrl-C
# and SIGTERM in the middle of a transfer, and the JSON events. Usage: field.sh SCENARIO BUILD
# The permission scenario runs the program as nobody, so it needs root (CI runs as root); it
# says SKIP otherwise.
set -uo pipefail
scenario="$1"
bin="$2/tools"
. "$(dirname "${BASH_SOURCE[0]}")/scratch.sh"
chmod 755 "$work"
fail() { echo "FAIL (field $scenario): $*" >&2; exit 1; }
expect_in() { grep -qF -- "$1" "$2" || { cat "$2" >&2; fail "'$1' not in $(basename "$2")"; }; }

start_sim() {
    "$bin/zx917-sim" --link "$work/com1" --report "$work/report.json" "$@" 2>"$work/sim.err" &
    pids+=($!)
    for _ in $(seq 50); do [ -e "$work/com1" ] && break; sleep 0.05; done
    [ -e "$work/com1" ] || fail "the simulator did not start"
    slave="$(readlink -f "$work/com1")"
}
row() {
    python3 - "$ZX917_HISTORY" "$1" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
r = db.execute(f"SELECT {sys.argv[2]} FROM attempts ORDER BY id DESC LIMIT 1").fetchone()
print("" if r is None or r[0] is None else r[0])
PY
}

case "$scenario" in
held)
    for how in plain exclusive; do
        start_sim --revision B.03.07
        if [ "$how" = plain ]; then
            sleep 600 <"$slave" &
        else
            python3 -c 'import fcntl, os, sys, termios, time
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
fcntl.ioctl(fd, termios.TIOCEXCL)
time.sleep(600)' "$slave" &
        fi
        holder=$!
        pids+=($holder)
        sleep 0.3
        timeout 30 "$bin/zx917-download" identify --port "$work/com1" >"$work/out" 2>"$work/err"
        status=$?
        [ $status = 3 ] || { cat "$work/err" >&2; fail "$how: exit status $status, not 3"; }
        expect_in "Communication port does not exist," "$work/err"
        expect_in "(PID $holder)" "$work/err"
        [ "$how" = exclusive ] && expect_in "exclusively" "$work/err"
        # Nothing of it reached the instrument: the other program had the port.
        grep -q '"command"' "$work/report.json" 2>/dev/null && fail "$how: a command went out"
        kill "$holder"
        kill "${pids[0]}" 2>/dev/null
        wait 2>/dev/null
        pids=()
        rm -f "$work/com1" "$work/report.json"
    done
    ;;
permission)
    if [ "$(id -u)" != 0 ]; then
        echo "SKIP (field permission): runs the program as nobody, which needs root"
        exit 0
    fi
    start_sim
    chgrp dialout "$slave" && chmod 0660 "$slave" || fail "could not set up the device"
    ZX917_HISTORY="$work/nobody.sqlite" timeout 30 setpriv --reuid=nobody --regid=nogroup \
        --clear-groups "$bin/zx917-download" identify --port "$slave" >"$work/out" 2>"$work/err"
    status=$?
    [ $status = 3 ] || { cat "$work/err" >&2; fail "exit status $status, not 3"; }
    expect_in "group dialout" "$work/err"
    expect_in "sudo usermod -aG dialout nobody" "$work/err"
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$bin/zx917-download" doctor \
        --port "$slave" >"$work/doctor" 2>&1
    status=$?
    [ $status = 3 ] || { cat "$work/doctor" >&2; fail "doctor: exit status $status, not 3"; }
    expect_in "cannot be used" "$work/doctor"
    ;;
signals)
    "$bin/zx917-mkfile" --revision A.02.00 --bytes 60000 "$work/NEW.HEX" >/dev/null
    for signal in INT TERM; do
        start_sim --line-rate
        before="$(stty -F "$slave" -g)"
        rm -f "$ZX917_HISTORY"
        "$bin/zx917-download" download --port "$work/com1" --file "$work/NEW.HEX" --yes --json \
            >"$work/events" 2>"$work/err" &
        dl=$!
        for _ in $(seq 300); do
            grep -q '"records": [2-9][0-9]' "$work/events" 2>/dev/null && break
            sleep 0.1
        done
        grep -q '"records": [2-9][0-9]' "$work/events" || fail "$signal: no records on the line"
        kill -s "$signal" "$dl"
        wait "$dl"
        status=$?
        want=$([ "$signal" = INT ] && echo 130 || echo 143)
        [ "$status" = "$want" ] || { cat "$work/err" >&2; fail "$signal: exit status $status, not $want"; }
        expect_in "Stopped. The instrument holds an incomplete download" "$work/err"
        [ "$(row outcome)" = cancelled ] || fail "$signal: recorded '$(row outcome)'"
        [ "$(row records_sent)" -gt 20 ] || fail "$signal: records_sent $(row records_sent)"
        after="$(stty -F "$slave" -g)"
        [ "$before" = "$after" ] || fail "$signal: the port's settings were not put back"
        ls /run/lock /var/lock 2>/dev/null | grep -q "LCK..${slave##*/}" && fail "$signal: lock left"
        tail -1 "$work/events" | grep -q '"event": "end", "outcome": "cancelled"' ||
            fail "$signal: no end event"
        kill "${pids[0]}" 2>/dev/null
        wait 2>/dev/null
        pids=()
        rm -f "$work/com1"
    done
    ;;
json)
    "$bin/zx917-mkfile" --revision A.02.00 --bytes 20000 "$work/NEW.HEX" >/dev/null
    start_sim --line-rate --once
    timeout 120 "$bin/zx917-download" download --port "$work/com1" --file "$work/NEW.HEX" --yes \
        --json >"$work/events" 2>"$work/err" || fail "download exited $?"
    python3 - "$work/events" <<'PY' || fail "the events"
import json, sys
events = [json.loads(line) for line in open(sys.argv[1])]
kinds = [e["event"] for e in events]
assert kinds[0] == "start" and kinds[1] == "identified", kinds[:3]
progress = [e for e in events if e["event"] == "progress"]
assert len(progress) >= 3, len(progress)
assert all(b["bytes"] >= a["bytes"] and b["records"] >= a["records"]
           for a, b in zip(progress, progress[1:])), "progress goes back"
assert progress[-1]["bytes"] > progress[0]["bytes"]
end = events[-1]
assert end["event"] == "end" and end["outcome"] == "success" and end["exit_status"] == 0, end
PY
    ;;
inhibit)
    # A private bus with a stand-in logind: the inhibitor is taken at Execute and its file
    # descriptor closed at the end, for a success and for a failure; without a bus the download
    # goes on and the trace says so.
    "$bin/zx917-mkfile" --revision A.02.00 --bytes 8000 "$work/NEW.HEX" >/dev/null
    dbus-daemon --session --nofork --print-address=3 3>"$work/bus" &
    pids+=($!)
    for _ in $(seq 50); do [ -s "$work/bus" ] && break; sleep 0.05; done
    bus="$(head -1 "$work/bus")"
    [ -n "$bus" ] || fail "no private bus"
    "$2/tests/fake-logind" "$bus" >"$work/logind" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do grep -q ready "$work/logind" && break; sleep 0.05; done
    grep -q ready "$work/logind" || { cat "$work/logind" >&2; fail "the stand-in logind"; }
    for run in success failure; do
        : >"$work/logind"
        fault=()
        [ "$run" = failure ] && fault=(--fault abort:DL:5)
        start_sim --once "${fault[@]}"
        DBUS_SYSTEM_BUS_ADDRESS="$bus" timeout 60 "$bin/zx917-download" download \
            --port "$work/com1" --file "$work/NEW.HEX" --yes --json --trace "$work/trace" \
            >"$work/events" 2>"$work/err"
        status=$?
        want=$([ "$run" = success ] && echo 0 || echo 1)
        [ "$status" = "$want" ] || { cat "$work/err" >&2; fail "$run: exit status $status"; }
        for _ in $(seq 50); do grep -q released "$work/logind" && break; sleep 0.05; done
        [ "$(grep -c '^inhibit sleep:idle:handle-lid-switch|ZX917 Download Program|writing firmware A.02.00 into the ZX917 on .*|block$' "$work/logind")" = 1 ] ||
            { cat "$work/logind" >&2; fail "$run: not inhibited once"; }
        grep -q '^released$' "$work/logind" || fail "$run: the inhibitor was not released"
        expect_in "sleep, idle and the lid switch inhibited" "$work/trace"
        expect_in "sleep inhibitor released" "$work/trace"
        # Taken at Execute: after the identification.
        [ "$(grep -c '"event": "identified"' "$work/events")" = 1 ] || fail "$run: not identified"
        kill "${pids[2]}" 2>/dev/null
        wait "${pids[2]}" 2>/dev/null
        pids=("${pids[0]}" "${pids[1]}")
        rm -f "$work/com1"
    done
    start_sim --once
    DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-bus" timeout 60 "$bin/zx917-download" download \
        --port "$work/com1" --file "$work/NEW.HEX" --yes --trace "$work/trace" \
        >"$work/out" 2>"$work/err" || fail "without a bus: exit status $?"
    expect_in "no sleep inhibitor" "$work/trace"
    ;;
enter)
    # An engineer answering at a terminal with Enter alone: the dangerous questions (other
    # hardware, the instrument's own revision or newer) answer Cancel and say so.
    for case in hardware:B.01.00:A.01.02 newer:A.02.00:A.02.00; do
        IFS=: read -r what file instrument <<<"$case"
        "$bin/zx917-mkfile" --revision "$file" --bytes 8000 "$work/NEW.HEX" >/dev/null
        start_sim --revision "$instrument"
        (sleep 2; printf '\r') | timeout 60 script -qec "$bin/zx917-download download --port $work/com1 --file $work/NEW.HEX" /dev/null >"$work/out" 2>&1
        status=$?
        [ $status = 6 ] || { cat "$work/out" >&2; fail "$what: exit status $status, not 6"; }
        expect_in "[OK/Cancel, Enter: Cancel]" "$work/out"
        [ "$what" = hardware ] && expect_in "Did you change the hardware?" "$work/out"
        [ "$what" = newer ] && expect_in "OK to continue?" "$work/out"
        kill "${pids[-1]}" 2>/dev/null
        wait "${pids[-1]}" 2>/dev/null
        [ -s "$work/report.json" ] || fail "$what: no report from the simulator"
        grep -q '"command": "OPEN"' "$work/report.json" && fail "$what: the download began"
        rm -f "$work/report.json"
        rm -f "$work/com1"
    done
    ;;
*)
    fail "unknown scenario"
    ;;
esac
echo "PASS (field $scenario)"
