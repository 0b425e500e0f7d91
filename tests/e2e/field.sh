#!/usr/bin/env bash
# What laptops and adapters do to a download, end to end with zx917-download against zx917-sim
# on a pseudo-terminal: a port held by another program, Ctrl-C and SIGTERM in the middle of a
# transfer, the JSON events, the laptop kept awake, Enter at a dangerous question.
# Usage: field.sh SCENARIO BUILD
set -uo pipefail
scenario="$1"
bin="$2/tools"
what="field $scenario"
. "$(dirname "${BASH_SOURCE[0]}")/preamble.sh"
chmod 755 "$work"

# row FIELD: a field of the newest attempt in the service record.
row() { sqlite3 "$ZX917_HISTORY" "SELECT $1 FROM attempts ORDER BY id DESC LIMIT 1"; }

case "$scenario" in
held)
    for how in plain exclusive; do
        start_sim com1 --revision B.03.07
        if [ "$how" = plain ]; then
            sleep 600 <"$slave" &
            holder=$!
        else
            python3 -c 'import fcntl, os, sys, termios, time
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
fcntl.ioctl(fd, termios.TIOCEXCL)
print("held", flush=True)
time.sleep(600)' "$slave" >"$work/holder" &
            holder=$!
            wait_for "the holder's exclusive hold" 20 grep -q held "$work/holder"
        fi
        pids+=($holder)
        wait_for "the holder to have the port open" 20 holds "$holder" "$slave"
        timeout 30 "$bin/zx917-download" identify --port "$work/com1" >"$work/out" 2>"$work/err"
        expect_status 3 $? "$work/err" "$how"
        expect_in "Communication port does not exist," "$work/err"
        expect_in "(PID $holder)" "$work/err"
        [ "$how" = exclusive ] && expect_in "exclusively" "$work/err"
        # Nothing of it reached the instrument: the other program had the port.
        grep -q '"command"' "$work/com1.json" 2>/dev/null && fail "$how: a command went out"
        kill "$holder"
        stop_sim
        wait 2>/dev/null
        pids=()
    done
    ;;
signals)
    "$bin/zx917-mkfile" --revision A.02.00 --bytes 60000 "$work/NEW.HEX" >/dev/null
    for signal in INT TERM; do
        start_sim com1 --line-rate
        before="$(stty -F "$slave" -g)"
        # The last run's events gone first: the wait below must see this run's records.
        rm -f "$ZX917_HISTORY" "$work/events" "$work/err"
        "$bin/zx917-download" download --port "$work/com1" --file "$work/NEW.HEX" --yes --json \
            >"$work/events" 2>"$work/err" &
        dl=$!
        wait_for "twenty records on the line" 60 grep -q '"records": [2-9][0-9]' "$work/events"
        kill -s "$signal" "$dl"
        wait "$dl"
        status=$?
        expect_status "$([ "$signal" = INT ] && echo 130 || echo 143)" $status "$work/err" "$signal"
        expect_in "Stopped. The instrument holds an incomplete download" "$work/err"
        [ "$(row outcome)" = cancelled ] || fail "$signal: recorded '$(row outcome)'"
        [ "$(row records_sent)" -gt 20 ] || fail "$signal: records_sent $(row records_sent)"
        [ "$before" = "$(stty -F "$slave" -g)" ] || fail "$signal: the port's settings were not put back"
        ls /run/lock /var/lock 2>/dev/null | grep -q "LCK..${slave##*/}" && fail "$signal: lock left"
        tail -1 "$work/events" | grep -q '"event": "end", "outcome": "cancelled"' ||
            fail "$signal: no end event"
        stop_sim
    done
    ;;
json)
    "$bin/zx917-mkfile" --revision A.02.00 --bytes 20000 "$work/NEW.HEX" >/dev/null
    # A restart steps the file position back: the progress shown never does.
    start_sim com1 --line-rate --once --fault restart:P3:5:1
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
assert progress[-1]["remaining"] == "00:00", progress[-1]
assert any(e["event"] == "restart" for e in events), "no restart"
end = events[-1]
assert end["event"] == "end" and end["outcome"] == "success" and end["exit_status"] == 0, end
assert end["instrument"] == "The instrument confirmed A.02.00 and restarts with it.", end
PY
    # An instrument that does not answer: each time-out is said as it happens, in the JSON and on
    # the terminal, long before the end.
    stop_sim
    start_sim com1 --fault silent:MAINTENANCE:DOWNLOAD
    ZX917_TICK_MS=20 timeout 60 "$bin/zx917-download-fasttick" identify --download-mode --port "$work/com1" \
        --json >"$work/events" 2>"$work/err"
    expect_in '"event": "resend", "command": "MAINTENANCE:DOWNLOAD", "resend": "1 of 1"' "$work/events"
    expect_in '"event": "timeout", "command": "MAINTENANCE:DOWNLOAD"' "$work/events"
    ZX917_TICK_MS=20 timeout 60 "$bin/zx917-download-fasttick" identify --download-mode --port "$work/com1" \
        >"$work/out" 2>"$work/err"
    expect_in 'No answer to "MAINTENANCE:DOWNLOAD": sent again (1 of 1)' "$work/err"
    expect_in 'No answer to "MAINTENANCE:DOWNLOAD": given up' "$work/err"
    ;;
inhibit)
    # A private bus with a stand-in logind: the inhibitor is taken at Execute and its file
    # descriptor closed at the end, for a success and for a failure; without a bus the download
    # goes on and the trace says so.
    "$bin/zx917-mkfile" --revision A.02.00 --bytes 8000 "$work/NEW.HEX" >/dev/null
    dbus-daemon --session --nofork --print-address=3 3>"$work/bus" &
    pids+=($!)
    wait_for "the private bus's address" 20 test -s "$work/bus"
    bus="$(head -1 "$work/bus")"
    "$2/tests/fake-logind" "$bus" >"$work/logind" 2>&1 &
    pids+=($!)
    wait_for "the stand-in logind" 20 grep -q ready "$work/logind"
    for run in success failure; do
        : >"$work/logind"
        fault=()
        [ "$run" = failure ] && fault=(--fault abort:DL:5)
        start_sim com1 --once "${fault[@]}"
        DBUS_SYSTEM_BUS_ADDRESS="$bus" timeout 60 "$bin/zx917-download" download \
            --port "$work/com1" --file "$work/NEW.HEX" --yes --json --trace "$work/trace" \
            >"$work/events" 2>"$work/err"
        status=$?
        expect_status "$([ "$run" = success ] && echo 0 || echo 1)" $status "$work/err" "$run"
        wait_for "the inhibitor's release" 20 grep -q released "$work/logind"
        [ "$(grep -c '^inhibit sleep:idle:handle-lid-switch|ZX917 Download Program|writing firmware A.02.00 into the ZX917 on .*|block$' "$work/logind")" = 1 ] ||
            { cat "$work/logind" >&2; fail "$run: not inhibited once"; }
        expect_in "sleep, idle and the lid switch inhibited" "$work/trace"
        expect_in "sleep inhibitor released" "$work/trace"
        # Taken at Execute: after the identification.
        [ "$(grep -c '"event": "identified"' "$work/events")" = 1 ] || fail "$run: not identified"
        stop_sim
    done
    start_sim com1 --once
    DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-bus" timeout 60 "$bin/zx917-download" download \
        --port "$work/com1" --file "$work/NEW.HEX" --yes --trace "$work/trace" \
        >"$work/out" 2>"$work/err" || fail "without a bus: exit status $?"
    expect_in "no sleep inhibitor" "$work/trace"
    ;;
enter)
    # An engineer answering at a terminal with Enter alone: the dangerous questions (other
    # hardware, the instrument's own revision or newer) answer Cancel and say so.
    for case in hardware:B.01.00:A.01.02 newer:A.02.00:A.02.00; do
        IFS=: read -r question file instrument <<<"$case"
        "$bin/zx917-mkfile" --revision "$file" --bytes 8000 "$work/NEW.HEX" >/dev/null
        start_sim com1 --revision "$instrument"
        # Enter is pressed once the question is on the screen, as a person would.
        rm -f "$work/keys" "$work/out"
        mkfifo "$work/keys"
        timeout 60 script -qec "$bin/zx917-download download --port $work/com1 --file $work/NEW.HEX" \
            /dev/null <"$work/keys" >"$work/out" 2>&1 &
        asked=$!
        exec 3>"$work/keys"
        wait_for "the question's prompt" 30 grep -qF "[OK/Cancel, Enter: Cancel]" "$work/out"
        printf '\r' >&3
        exec 3>&-
        wait "$asked"
        expect_status 6 $? "$work/out" "$question"
        expect_in "[OK/Cancel, Enter: Cancel]" "$work/out"
        [ "$question" = hardware ] && expect_in "Did you change the hardware?" "$work/out"
        [ "$question" = newer ] && expect_in "OK to continue?" "$work/out"
        stop_sim
        [ -s "$work/com1.json" ] || fail "$case: no report from the simulator"
        grep -q '"command": "OPEN"' "$work/com1.json" && fail "$case: the download began"
    done
    ;;
*)
    fail "unknown scenario"
    ;;
esac
echo "PASS (field $scenario)"
