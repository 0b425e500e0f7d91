#!/usr/bin/env bash
# Benchmarks of the download program, each printed as a figure measured in this run:
#  (a) transfer without line-rate emulation: records per second, program CPU seconds per MB
#  (b) transfer at the emulated line rate (38400 8E1): wall time / ideal stop-and-wait time,
#      and the program's CPU time as a share of the wall time
#  (c) the check that accepts a file (every record read and verified): the time for 200 KB,
#      and the time per byte on 100 MB against 200 KB, as a ratio
#  (d) the program's CPU share while it waits 54 s for a silent instrument
#  (e) the same download at the emulated line rate by the command line and by the wizard window
#      (driven by clicks, offscreen without a display): wall time / ideal, and CPU share
#  (f) what recording a download in the service record costs, on a new record and on one of
#      2000 attempts, against the 50 ms it may add
#  (g) the station: three instruments at once against one alone (whole batch), and eight and
#      sixteen at the emulated line rate: the station's CPU share, its memory and that of the
#      station with its runs, the slowest transfer against a lone command-line transfer
#  (h) the signature check (minisign's, both forms) on 200 KB and 100 MB, against the
#      accepting check of the same file unsigned: what it adds, at most 20 %
#  (i) the fleet: 10,000 attempts from 8 local records delivered to one PostgreSQL (a
#      throwaway one): rows per second, and the time against one COPY of the same rows
#  (j) lean: start-up of the window (exec to the first page drawn, median of 5), the real window
#      under Xvfb driven by keys and the command line at the emulated line rate (CPU share,
#      peak resident memory), 8 runs at once (resident and proportional memory): each against
#      its goal, as a ratio
# Usage: bench/bench.sh [--quick | PARTS]   (--quick: a, b and c; PARTS: letters, e.g. "de")
set -euo pipefail
zx917_root="$(cd "$(dirname "$0")/.." && pwd)"
source "$zx917_root/tools/deps.sh"
ensure_deps
build_project "$zx917_root/build" >/dev/null
bin="$zx917_root/build/tools"
work="$(mktemp -d)"
sim_pid=""
pids=()  # servers a part starts (Xvfb)
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
export ZX917_HISTORY="$work/history.sqlite"  # the benchmarks' downloads stay out of the user's

parts="abcdefghij"
[ "${1:-}" = "--quick" ] && parts="abc"
[ -n "${1:-}" ] && [ "${1:-}" != "--quick" ] && parts="$1"
part() { [[ "$parts" == *"$1"* ]]; }

json() { python3 -c "import json,sys; d=json.load(open('$1')); print($2)"; }

# Runs a download against the simulator; prints "wall user sys" of the program.
run_download() {
    rm -f "$work/com1" "$work/report.json"
    "$bin/zx917-sim" --link "$work/com1" --once --expect "$work/BIG.HEX" \
        --report "$work/report.json" "$@" 2>/dev/null &
    sim_pid=$!
    for _ in $(seq 50); do [ -e "$work/com1" ] && break; sleep 0.05; done
    /usr/bin/env time -f "%e %U %S" -o "$work/time" "$bin/zx917-download" download \
        --port "$work/com1" --file "$work/BIG.HEX" --yes >/dev/null 2>"$work/err"
    for _ in $(seq 100); do kill -0 "$sim_pid" 2>/dev/null || break; sleep 0.05; done
    sim_pid=""
    [ "$(json "$work/report.json" "d['verdict']")" = success ] || { cat "$work/err"; exit 1; }
    cat "$work/time"
}

"$bin/zx917-mkfile" --bytes 1500000 "$work/BIG.HEX" >/dev/null
mb=$(python3 -c "import os; print(os.path.getsize('$work/BIG.HEX')/1e6)")

if part a; then
echo "(a) no line-rate emulation, $mb MB of records"
read -r wall user sys < <(run_download --answer-delay 0 --open-delay 0 --program-delay 0)
python3 - "$work/report.json" "$user" "$sys" "$mb" <<'PY'
import json, sys
d = json.load(open(sys.argv[1])); t = d["transfer"]
records = sum(d["records"].values())
cpu = float(sys.argv[2]) + float(sys.argv[3])
print(f"    records per second: {records / (t['ms'] / 1000):.0f}  ({records} records in {t['ms']} ms)")
print(f"    program CPU seconds per MB: {cpu / float(sys.argv[4]):.3f}")
PY
fi

if part b; then
echo "(b) emulated line rate 38400 baud 8E1"
read -r wall user sys < <(run_download --line-rate --answer-delay 0 --program-delay 500)
python3 - "$work/report.json" "$wall" "$user" "$sys" <<'PY'
import json, sys
d = json.load(open(sys.argv[1])); t = d["transfer"]
ideal_ms = (t["bytes_in"] + t["bytes_out"]) * 11 / 38400 * 1000 + t["delays_ms"]
wall, cpu = float(sys.argv[2]), float(sys.argv[3]) + float(sys.argv[4])
print(f"    transfer {t['ms']} ms, ideal {ideal_ms:.0f} ms: ratio {t['ms'] / ideal_ms:.3f}")
print(f"    program CPU share of wall time: {100 * cpu / wall:.2f} %")
PY
fi

if part c; then
echo "(c) the accepting check (every record read and its checksum verified): 200 KB, and 100 MB"
"$bin/zx917-mkfile" --bytes 200000 "$work/SMALL.HEX" >/dev/null
"$bin/zx917-mkfile" --bytes 100000000 "$work/HUGE.HEX" >/dev/null
"$zx917_root/build/bench/zx917-check-bench" "$work/SMALL.HEX" "$work/HUGE.HEX" >"$work/check"
python3 - "$work/check" <<'PY'
import sys
rows = [l.split() for l in open(sys.argv[1])]
small, huge = float(rows[0][2]), float(rows[1][2])
small_mb, huge_mb = int(rows[0][3]) / 1e6, int(rows[1][3]) / 1e6
assert rows[0][1] == rows[1][1] == "1", "a file failed its check"
print(f"    200 KB in {small * 1e3:.2f} ms; 100 MB in {huge:.2f} s ({huge_mb / huge:.0f} MB/s);"
      f" time per byte, 100 MB against 200 KB: ratio {(huge / huge_mb) / (small / small_mb):.2f}")
PY
rm -f "$work/HUGE.HEX"
fi

if part h; then
echo "(h) the signature check against the accepting check alone: 200 KB and 100 MB, both forms"
mkdir -p "$work/keys"
minisign -G -W -p "$work/keys/bench.pub" -s "$work/bench.key" >/dev/null
for size in 200000 100000000; do
    "$bin/zx917-mkfile" --bytes "$size" "$work/PLAIN.HEX" >/dev/null
    for form in ED Ed; do cp "$work/PLAIN.HEX" "$work/$form.HEX"; done
    minisign -S -s "$work/bench.key" -m "$work/ED.HEX" >/dev/null
    minisign -S -l -s "$work/bench.key" -m "$work/Ed.HEX" >/dev/null
    "$zx917_root/build/bench/zx917-check-bench" --trusted-keys "$work/keys" \
        "$work/PLAIN.HEX" "$work/ED.HEX" "$work/Ed.HEX" >"$work/check"
    python3 - "$work/check" "$size" <<'PY'
import sys
rows = [l.split() for l in open(sys.argv[1])]
assert all(r[1] == "1" for r in rows), "a file failed its check"
plain, prehashed, legacy = (float(r[2]) for r in rows)
size = "200 KB" if sys.argv[2] == "200000" else "100 MB"
print(f"    {size}: check {plain * 1e3:.2f} ms; with the signature (prehashed) {prehashed * 1e3:.2f} ms,"
      f" ratio {prehashed / plain:.3f}; (legacy) {legacy * 1e3:.2f} ms, ratio {legacy / plain:.3f}; goal at most 1.20")
PY
    rm -f "$work"/PLAIN.HEX "$work"/ED.HEX* "$work"/Ed.HEX*
done
fi

if part i; then
echo "(i) the fleet: 10,000 attempts from 8 local records delivered to one PostgreSQL"
source "$zx917_root/tools/pg-scratch.sh"
trap 'pg_scratch stop 2>/dev/null; cleanup' EXIT
chmod 755 "$work"
pg_scratch_init "$work/pg" && pg_scratch start
"$bin/zx917-mkfile" --bytes 2000 "$work/ONE.HEX" >/dev/null
for r in $(seq 8); do  # 1,245 + 5 attempts each, written as the front ends write them
    mkdir -p "$work/r$r" && "$zx917_root/build/bench/zx917-history-bench" "$work/r$r" "$work/ONE.HEX" 1245 >/dev/null &
done
wait
start=$(date +%s.%N)
for r in $(seq 8); do "$bin/zx917-download" sync --history "$work/r$r/full.sqlite" --fleet-url "$pg_url" >/dev/null & done
wait
sync_s=$(python3 -c "import time; print(time.time() - $start)")
rows=$(pg_sql postgres "SELECT count(*) FROM zx917.attempts")
pg_sql postgres "COPY zx917.attempts TO '$work/pg/rows.copy'" && pg_sql postgres "CREATE TABLE copied (LIKE zx917.attempts)"
copy_ms=$("$pg_bin/psql" -X -q -h "$work/pg" -U zx917 -d postgres -c '\timing on' -c "COPY copied FROM '$work/pg/rows.copy'" |
    sed -n 's/^Time: \([0-9.]*\) ms.*/\1/p')
python3 -c "print(f'    {$rows} rows in {$sync_s:.2f} s: {$rows / $sync_s:.0f} rows/s; one COPY of them {$copy_ms:.0f} ms: ratio {$sync_s * 1000 / $copy_ms:.1f}')"
pg_scratch stop
fi

if part d; then
    echo "(d) waiting for a silent instrument"
    rm -f "$work/com1"
    "$bin/zx917-sim" --link "$work/com1" --fault silent:MAINTENANCE:DOWNLOAD >/dev/null 2>&1 &
    sim_pid=$!
    for _ in $(seq 50); do [ -e "$work/com1" ] && break; sleep 0.05; done
    /usr/bin/env time -f "%e %U %S" -o "$work/time" "$bin/zx917-download" identify \
        --port "$work/com1" >/dev/null 2>&1 || true
    kill "$sim_pid" 2>/dev/null || true
    sim_pid=""
    # time writes "Command exited with non-zero status 1" first: the figures are the last line.
    read -r wall user sys < <(tail -1 "$work/time")
    python3 -c "print(f'    {float($user)+float($sys):.2f} s CPU in {float($wall):.1f} s: {100*(float($user)+float($sys))/float($wall):.3f} %')"
fi

if part e; then
    # The window and the command line on the same file, one after the other, so that both meet
    # the same machine: the window must cost no more.
    echo "(e) the wizard window against the command line, emulated line rate 38400 baud 8E1"
    "$bin/zx917-mkfile" --bytes 200000 "$work/GUI.HEX" >/dev/null
    sim_line() {
        rm -f "$work/com1" "$work/report.json"
        "$bin/zx917-sim" --link "$work/com1" --once --line-rate --answer-delay 0 \
            --program-delay 500 --expect "$work/GUI.HEX" --report "$work/report.json" 2>/dev/null &
        sim_pid=$!
        for _ in $(seq 50); do [ -e "$work/com1" ] && break; sleep 0.05; done
    }
    sim_done() {
        for _ in $(seq 100); do kill -0 "$sim_pid" 2>/dev/null || break; sleep 0.05; done
        sim_pid=""
        [ "$(json "$work/report.json" "d['verdict']")" = success ] || exit 1
    }
    ratio() {
        python3 - "$work/report.json" "$@" <<'PY'
import json, sys
d = json.load(open(sys.argv[1])); t = d["transfer"]
ideal_ms = (t["bytes_in"] + t["bytes_out"]) * 11 / 38400 * 1000 + t["delays_ms"]
wall, cpu, who = float(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
print(f"    {who}: transfer {t['ms']} ms, ideal {ideal_ms:.0f} ms: ratio {t['ms'] / ideal_ms:.3f};"
      f" CPU {100 * cpu / wall:.2f} % of {wall:.1f} s")
PY
    }
    sim_line
    /usr/bin/env time -f "%e %U %S" -o "$work/time" "$bin/zx917-download" download \
        --port "$work/com1" --file "$work/GUI.HEX" --yes >/dev/null 2>"$work/err"
    sim_done
    read -r wall user sys < <(tail -1 "$work/time")
    ratio "$wall" "$(python3 -c "print($user + $sys)")" "command line (whole run)"
    sim_line
    read -r wall cpu ok < <("$zx917_root/build/bench/zx917-gui-bench" "$work/com1" "$work/GUI.HEX")
    sim_done
    [ "$ok" = 1 ] || exit 1
    ratio "$wall" "$cpu" "window, clip playing (from Execute)"
fi

if part f; then
    echo "(f) recording a download in the service record (a 200 KB file hashed)"
    "$bin/zx917-mkfile" --bytes 200000 "$work/REC.HEX" >/dev/null
    mkdir -p "$work/record"
    read -r fresh full attempts < <("$zx917_root/build/bench/zx917-history-bench" "$work/record" \
        "$work/REC.HEX" 2000)
    python3 -c "print(f'    new record {$fresh:.1f} ms, record of $attempts attempts {$full:.1f} ms; of the 50 ms allowed: ratio {max($fresh, $full) / 50:.3f}')"
fi

if part g; then
    echo "(g) the station, emulated line rate 38400 baud 8E1"
    "$bin/zx917-mkfile" --revision A.02.00 --bytes 60000 "$work/STATION.HEX" >/dev/null
    # n instruments, each on its own terminal, each ending after its download.
    start_sims() {
        sims=()
        for i in $(seq "$1"); do
            rm -rf "$work/s$i"; mkdir -p "$work/s$i"
            "$bin/zx917-sim" --link "$work/s$i/com1" --once --line-rate --answer-delay 0 \
                --program-delay 500 --identity "Quorvex,ZX917,SN$((5000 + i)),FW" \
                --expect "$work/STATION.HEX" --report "$work/s$i/report.json" 2>/dev/null &
            sims+=($!)
        done
        for i in $(seq "$1"); do
            for _ in $(seq 50); do [ -e "$work/s$i/com1" ] && break; sleep 0.05; done
        done
    }
    # Starts the station on n instruments; prints "wall cpu_s peak_kB" when every sim ended.
    run_station() {
        local ports=() start end
        for i in $(seq "$1"); do ports+=(--port "$work/s$i/com1"); done
        start=$(date +%s.%N)
        QT_QPA_PLATFORM=offscreen "$zx917_root/build/tools/zx917-station" --operator bench --file "$work/STATION.HEX" \
            --start --history "$work/station.sqlite" "${ports[@]}" >/dev/null 2>&1 &
        local station=$!
        # The station and its runs together: the memory they hold, sampled while they work, as
        # proportional set sizes, so that the libraries they share count once.
        local all=0 now
        for p in "${sims[@]}"; do
            while kill -0 "$p" 2>/dev/null; do
                now=$(for q in "$station" $(pgrep -P "$station"); do cat "/proc/$q/smaps_rollup" 2>/dev/null; done |
                    awk '/^Pss:/ {s += $2} END {print s + 0}')
                [ "$now" -gt "$all" ] && all=$now
                sleep 0.05
            done
        done
        end=$(date +%s.%N)
        # Its CPU (user + system ticks) and its peak memory, read before it goes.
        local ticks peak
        ticks=$(awk '{print $14 + $15}' "/proc/$station/stat")
        peak=$(awk '/VmHWM/ {print $2}' "/proc/$station/status")
        kill "$station"; wait "$station" 2>/dev/null || true
        python3 -c "import os; print($end - $start, $ticks / os.sysconf('SC_CLK_TCK'), $peak, $all)"
    }
    transfer_ms() { json "$1" "d['transfer']['ms']"; }
    # One alone, by the command line.
    start_sims 1
    start=$(date +%s.%N)
    "$bin/zx917-download" download --port "$work/s1/com1" --file "$work/STATION.HEX" --yes \
        >/dev/null 2>&1
    for p in "${sims[@]}"; do while kill -0 "$p" 2>/dev/null; do sleep 0.05; done; done
    lone_wall=$(python3 -c "print($(date +%s.%N) - $start)")
    lone_ms=$(transfer_ms "$work/s1/report.json")
    [ "$(json "$work/s1/report.json" "d['verdict']")" = success ] || exit 1
    # Three at once by the station.
    start_sims 3
    read -r wall3 cpu3 peak3 all3 < <(run_station 3)
    for i in 1 2 3; do [ "$(json "$work/s$i/report.json" "d['verdict']")" = success ] || exit 1; done
    python3 -c "print(f'    three at once: {$wall3:.1f} s, one alone {$lone_wall:.1f} s: ratio {$wall3 / $lone_wall:.3f}')"
    # Eight at once.
    for n in 8 16; do
        start_sims "$n"
        read -r wall cpu peak all < <(run_station "$n")
        worst=0
        for i in $(seq "$n"); do
            [ "$(json "$work/s$i/report.json" "d['verdict']")" = success ] || exit 1
            worst=$(python3 -c "print(max($worst, $(transfer_ms "$work/s$i/report.json")))")
        done
        python3 -c "print(f'    $n at once: station CPU {100 * $cpu / $wall:.2f} % of a core over {$wall:.1f} s,'
          f' its peak memory {$peak / 1024:.1f} MB, with its runs {$all / 1024:.0f} MB (proportional); slowest transfer {$worst:.0f} ms,'
          f' lone {$lone_ms} ms: ratio {$worst / $lone_ms:.3f}')"
    done
fi

if part j; then
    # What surrounds the transfer: each figure against its goal (a ratio under 1 meets it).
    echo "(j) lean: start-up, the window and the command line at the emulated line rate, 8 runs at once"
    "$bin/zx917-mkfile" --revision A.02.00 --bytes 198000 "$work/LEAN.HEX" >/dev/null
    goal() { python3 -c "print(f'    $1: {$2:.$4f} $3, goal $5 $3: ratio {$2 / $5:.2f}')"; }
    prog="$work/program"
    mkdir -p "$prog/HEX"
    cp "$zx917_root/build/program/"{ZX917A,ZX917A.HLP,Filemove.avi} "$prog/"
    cp "$work/LEAN.HEX" "$prog/HEX/LEAN.HEX"
    source "$zx917_root/tools/x_window.sh"
    start_xvfb "$work" 1280x1024x24
    # Start-up: from exec to the first page drawn (the program prints the clock then), median of 5.
    for _ in 1 2 3 4 5; do
        t0=$(date +%s%N)
        t1=$(cd "$prog" && XDG_RUNTIME_DIR="$work" ./ZX917A --startup-probe)
        echo $(( (t1 - t0) / 1000 ))
    done | sort -n | sed -n 3p > "$work/startup"
    goal "start-up, exec to the first page drawn (median of 5)" "$(cat "$work/startup") / 1000" ms 1 150
    # The window: the real ZX917A on the display, driven by keys; CPU and memory from Execute
    # to the instrument's confirmation.
    rm -f "$work/com1" "$work/report.json" "$work/window.sqlite"
    "$bin/zx917-sim" --link "$work/com1" --once --line-rate --answer-delay 0 --program-delay 500 \
        --expect "$work/LEAN.HEX" --report "$work/report.json" 2>/dev/null &
    sim_pid=$!
    for _ in $(seq 50); do [ -e "$work/com1" ] && break; sleep 0.05; done
    (cd "$prog" && XDG_RUNTIME_DIR="$work" ZX917_COM1="$work/com1" ZX917_HISTORY="$work/window.sqlite" ./ZX917A >/dev/null 2>&1) &
    for _ in $(seq 100); do wid=$(xdotool search --onlyvisible --name "Quorvex ZX917" 2>/dev/null | head -1) && [ -n "$wid" ] && break; sleep 0.1; done
    wpid=$(pgrep -n -f "$prog/ZX917A|^./ZX917A")
    xdotool windowfocus --sync "$wid"
    keys() { xdotool key --delay 100 "$@"; sleep 1.5; }
    keys alt+n; keys alt+n; sleep 2; keys space; keys Tab Tab Tab
    xdotool type --delay 30 LEAN.HEX; keys Return; keys alt+o; keys alt+n; keys alt+e
    cpu_of() { awk '{print $14 + $15}' "/proc/$1/stat"; }
    ticks=$(getconf CLK_TCK)
    c0=$(cpu_of "$wpid"); t0=$(date +%s%N)
    xdotool key Return  # "OK to start the download?"
    for _ in $(seq 1200); do
        [ "$(sqlite3 "$work/window.sqlite" "SELECT count(*) FROM attempts WHERE outcome = 'success'" 2>/dev/null)" = 1 ] && break
        sleep 0.25
    done
    c1=$(cpu_of "$wpid"); t1=$(date +%s%N)
    whwm=$(awk '/VmHWM/ {print $2}' "/proc/$wpid/status")
    kill "$wpid" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$sim_pid" 2>/dev/null || break; sleep 0.05; done
    sim_pid=""
    [ "$(json "$work/report.json" "d['verdict']")" = success ] || { echo "the window's download failed"; exit 1; }
    wall_window=$(python3 -c "print(round(($t1 - $t0) / 1e9, 1))")
    goal "window CPU while sending ($wall_window s)" "100 * ($c1 - $c0) / $ticks / $wall_window" "% of a core" 2 2
    goal "window peak resident memory" "$whwm / 1024" MB 1 60
    # The command line alone on the same file.
    rm -f "$work/com1" "$work/report.json"
    "$bin/zx917-sim" --link "$work/com1" --once --line-rate --answer-delay 0 --program-delay 500 \
        --expect "$work/LEAN.HEX" --report "$work/report.json" 2>/dev/null &
    sim_pid=$!
    for _ in $(seq 50); do [ -e "$work/com1" ] && break; sleep 0.05; done
    /usr/bin/env time -f "%e %U %S %M" -o "$work/time" "$bin/zx917-download" download \
        --port "$work/com1" --file "$work/LEAN.HEX" --yes >/dev/null 2>"$work/err"
    for _ in $(seq 100); do kill -0 "$sim_pid" 2>/dev/null || break; sleep 0.05; done
    sim_pid=""
    read -r wall user sys maxrss < <(tail -1 "$work/time")
    goal "command line CPU ($wall s)" "100 * ($user + $sys) / $wall" "% of a core" 2 1.5
    goal "command line peak resident memory" "$maxrss / 1024" MB 1 12
    # Eight runs at once, as a station starts them: their resident memory together mid-transfer,
    # and what they cost the machine (proportional: the libraries they share counted once).
    sims=(); runs=()
    for i in $(seq 8); do
        rm -rf "$work/r$i"; mkdir -p "$work/r$i"
        "$bin/zx917-sim" --link "$work/r$i/com1" --once --line-rate --answer-delay 0 \
            --expect "$work/LEAN.HEX" --report "$work/r$i/report.json" 2>/dev/null &
        sims+=($!)
    done
    for i in $(seq 8); do for _ in $(seq 50); do [ -e "$work/r$i/com1" ] && break; sleep 0.05; done; done
    for i in $(seq 8); do
        "$bin/zx917-download" download --port "$work/r$i/com1" --file "$work/LEAN.HEX" --yes \
            --json >/dev/null 2>&1 &
        runs+=($!)
    done
    sleep 10
    rss=0; pss=0
    for p in "${runs[@]}"; do
        rss=$((rss + $(awk '/^Rss/ {print $2}' "/proc/$p/smaps_rollup")))
        pss=$((pss + $(awk '/^Pss:/ {print $2}' "/proc/$p/smaps_rollup")))
    done
    kill "${runs[@]}" "${sims[@]}" 2>/dev/null || true
    wait "${runs[@]}" 2>/dev/null || true
    goal "8 runs at once, resident memory together" "$rss / 1024" MB 0 96
    goal "8 runs at once, proportional memory together" "$pss / 1024" MB 0 96
    kill "${pids[@]}" 2>/dev/null || true
fi
