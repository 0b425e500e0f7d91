# Sourced by the end-to-end scripts: a scratch folder, removed on exit together with every
# background process listed in pids, and a service record of the tests' own.
work="$(mktemp -d)"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export ZX917_HISTORY="$work/history.sqlite"  # downloads of the tests stay out of the user's record
