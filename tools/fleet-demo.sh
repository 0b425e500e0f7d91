#!/usr/bin/env bash
# The organisation's record in a minute: a throwaway PostgreSQL, two laptops' service records
# each with a download from zx917-sim, both synced, and the fleet's history printed.
#   tools/fleet-demo.sh
set -euo pipefail
zx917_root="$(cd "$(dirname "$0")/.." && pwd)"
source "$zx917_root/tools/deps.sh"
ensure_deps
build_project "$zx917_root/build" >/dev/null
bin="$zx917_root/build/tools"
source "$zx917_root/tools/pg-scratch.sh"
work="$(mktemp -d)" && chmod 755 "$work"
sims=()
trap 'pg_scratch stop 2>/dev/null || true; kill "${sims[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
pg_scratch_init "$work/pg" && pg_scratch start
echo "PostgreSQL on $work/pg: $pg_url"
"$bin/zx917-mkfile" --revision A.02.00 --bytes 8000 "$work/NEW.HEX" >/dev/null
for laptop in laptop-a laptop-b; do
    "$bin/zx917-sim" --link "$work/$laptop.com" --revision A.01.00 --once --report "$work/$laptop.json" 2>/dev/null &
    sims+=($!)
    for _ in $(seq 100); do [ -e "$work/$laptop.com" ] && break; sleep 0.05; done
    echo "== $laptop: a download into its own record"
    "$bin/zx917-download" download --port "$work/$laptop.com" --file "$work/NEW.HEX" --yes \
        --history "$work/$laptop.sqlite" | tr '\r' '\n' | tail -1
    echo "== $laptop: sync"
    "$bin/zx917-download" sync --history "$work/$laptop.sqlite" --fleet-url "$pg_url"
done
echo "== the fleet's history"
"$bin/zx917-download" history --fleet --fleet-url "$pg_url"
"$bin/zx917-download" history --verify --fleet --fleet-url "$pg_url"
