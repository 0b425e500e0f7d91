# Sourced by the end-to-end scripts after they set `bin` (the build's tools) and `what` (the
# scenario's name): a scratch folder removed on exit with every process listed in pids, a
# service record of the tests' own, and waits that name what they waited for.
work="$(mktemp -d)"
pids=()
sim_pid=""
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$work"' EXIT
export ZX917_HISTORY="$work/history.sqlite"  # downloads of the tests stay out of the user's record

fail() { echo "FAIL ($what): $*" >&2; exit 1; }
expect_in() { grep -qF -- "$1" "$2" || { cat "$2" >&2; fail "'$1' not in $(basename "$2")"; }; }
expect_not_in() { ! grep -qF -- "$1" "$2" || fail "'$1' in $(basename "$2")"; }
# expect_status WANT GOT FILE [WHAT]: an exit status, else the file (the program's words) and a failure.
expect_status() { [ "$2" = "$1" ] || { cat "$3" >&2; fail "${4:+$4: }exit status $2, not $1"; }; }

# wait_for WHAT SECONDS COMMAND...: until COMMAND succeeds; past SECONDS the test fails, naming WHAT.
wait_for() {
    local what_for="$1" ceiling="$2" deadline=$((SECONDS + $2))
    shift 2
    until "$@"; do
        [ $SECONDS -ge $deadline ] && fail "waited ${ceiling} s for $what_for"
        sleep 0.05
    done
}
# holds PID PATH: the process has PATH open.
holds() { for fd in /proc/"$1"/fd/*; do [ "$(readlink "$fd")" = "$2" ] && return 0; done; return 1; }

# start_sim NAME [options]: zx917-sim linked at $work/NAME, reporting to $work/NAME.json.
start_sim() {
    local name="$1" && shift
    rm -f "$work/$name" "$work/$name.json"
    "$bin/zx917-sim" --link "$work/$name" --report "$work/$name.json" "$@" 2>"$work/$name.err" &
    sim_pid=$!
    pids+=($!)
    wait_for "the simulator's link $name" 20 test -e "$work/$name"
    slave="$(readlink -f "$work/$name")"
}
stop_sim() {
    kill "$sim_pid" 2>/dev/null
    wait "$sim_pid" 2>/dev/null
    sim_pid=""
}
# wait_sim: a simulator started with --once ends and writes its report.
wait_sim() {
    wait_for "the simulator's end" 20 eval '! kill -0 "$sim_pid" 2>/dev/null'
    stop_sim
}
