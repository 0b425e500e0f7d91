#!/usr/bin/env bash
# The organisation's record end to end: two laptops' service records (zx917-download against
# zx917-sim) delivered to a real PostgreSQL started here, as an unprivileged user on a Unix
# socket in the scratch folder, and stopped on exit. Usage: fleet.sh BUILD_DIR
set -uo pipefail
bin="$1/tools"
what=fleet
. "$(dirname "${BASH_SOURCE[0]}")/preamble.sh"
export ZX917_TICK_MS=20
dl="$bin/zx917-download-fasttick"
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/pg-scratch.sh"
trap 'pg_scratch stop 2>/dev/null; for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$work"' EXIT
pg_scratch_init "$work/pg" || fail initdb
# A role that logs in with a password, for the wrong one.
sed -i '1i local all pw scram-sha-256' "$work/pg/data/pg_hba.conf"
pg_scratch start || fail "pg_ctl start: $(cat "$work/pg/log")"
pg_sql postgres "CREATE ROLE pw LOGIN PASSWORD 'right-secret'" >/dev/null
url="$pg_url"
"$bin/zx917-mkfile" --revision A.02.00 --bytes 4000 "$work/NEW.HEX" >/dev/null || fail mkfile

# download LAPTOP [HOSTNAME]: one attempt into that laptop's record (another host name when root).
download() {
    start_sim "com-$1" --revision A.01.00
    local run=("$dl" download --port "$work/com-$1" --file "$work/NEW.HEX" --yes --history "$work/$1.sqlite")
    if [ "$(id -u)" = 0 ] && unshare --uts true 2>/dev/null; then
        unshare --uts sh -c 'hostname "$0" && exec "$@"' "$1" "${run[@]}" >/dev/null 2>&1
    else "${run[@]}" >/dev/null 2>&1; fi || fail "download on $1"
    stop_sim
}
# sync LAPTOP WANT-STATUS WANT-LINE [URL]
sync() {
    "$dl" sync --history "$work/$1.sqlite" --fleet-url "${4:-$url}" >"$work/out" 2>"$work/err"
    expect_status "$2" $? "$work/err" "sync $1"
    expect_in "$3" "$work/out"
}
fleet_count() { pg_sql postgres "SELECT count(*) || ' ' || count(DISTINCT uuid) FROM zx917.attempts"; }

echo "== two laptops deliver; a second sync adds nothing"
download laptop-a && download laptop-a && download laptop-b
sync laptop-a 0 "2 delivered, 0 already there, 0 in conflict, 0 still waiting"
sync laptop-b 0 "1 delivered, 0 already there, 0 in conflict, 0 still waiting"
sync laptop-a 0 "0 delivered, 0 already there, 0 in conflict, 0 still waiting"
# A batch the server took whose answer was lost (the server gone midway): counted, not doubled.
sqlite3 "$work/laptop-b.sqlite" "UPDATE attempts SET fleet_state = NULL" || fail sqlite3
sync laptop-b 0 "0 delivered, 1 already there, 0 in conflict, 0 still waiting"
[ "$(fleet_count)" = "3 3" ] || fail "the fleet holds $(fleet_count)"
"$dl" history --fleet --fleet-url "$url" --json >"$work/fleet.json" || fail "history --fleet"
python3 - "$work/fleet.json" "$work" <<'PY' || fail "the fleet's history"
import json, sqlite3, sys
fleet = {a["uuid"]: a for a in json.load(open(sys.argv[1]))}
for laptop in ("laptop-a", "laptop-b"):
    db = sqlite3.connect(f"{sys.argv[2]}/{laptop}.sqlite")
    db.row_factory = sqlite3.Row
    for row in db.execute("SELECT * FROM attempts"):
        got = fleet[row["uuid"]]  # every local attempt is there, byte-equal in what the hash covers
        for k in ("row_hash", "prev_hash", "identity", "file_sha256", "outcome", "revision_confirmed", "host"):
            assert got[k] == (row[k] or ""), (laptop, k, got[k], row[k])
hosts = {a["host"] for a in fleet.values()}
assert len(fleet) == 3 and (len(hosts) == 2 or hosts == {open("/proc/sys/kernel/hostname").read().strip()}), hosts
PY

echo "== the server gone, then back: nothing lost, nothing doubled"
download laptop-a
pg_scratch stop
sync laptop-a 7 "0 delivered, 0 already there, 0 in conflict, 1 still waiting"
expect_in "cannot be reached" "$work/err"
pg_scratch start || fail "pg_ctl start again"
sync laptop-a 0 "1 delivered"
[ "$(fleet_count)" = "4 4" ] || fail "after the outage the fleet holds $(fleet_count)"

echo "== with a fleet configured, a download delivers its own attempt, by a role that may only insert and read"
pg_sql postgres "CREATE ROLE writer LOGIN; GRANT USAGE ON SCHEMA zx917 TO writer; GRANT SELECT ON zx917.meta TO writer;
    GRANT SELECT, INSERT ON zx917.attempts TO writer" >/dev/null || fail "the README's grants"
export ZX917_FLEET="host=$work/pg user=writer dbname=postgres"
download laptop-c
unset ZX917_FLEET
[ "$(fleet_count)" = "5 5" ] || fail "the download's own delivery: the fleet holds $(fleet_count)"
# A fleet that cannot be reached changes no download's result: said once, the row left waiting.
start_sim com-d --revision A.01.00
"$dl" download --port "$work/com-d" --file "$work/NEW.HEX" --yes --history "$work/laptop-d.sqlite" \
    --fleet-url "host=$work/nowhere dbname=x" >/dev/null 2>"$work/err"
expect_status 0 $? "$work/err" "a download with the fleet away"
stop_sim
[ "$(grep -c "not delivered to the organisation's record yet" "$work/err")" = 1 ] || fail "said: $(cat "$work/err")"

echo "== a row changed here after its delivery: a conflict, the fleet's copy kept"
sqlite3 "$work/laptop-a.sqlite" "UPDATE attempts SET revision_confirmed = 'A.09.99', fleet_state = NULL WHERE id = 1" || fail sqlite3
sync laptop-a 0 "0 delivered, 0 already there, 1 in conflict"
[ "$(pg_sql postgres "SELECT count(*) FROM zx917.attempts WHERE revision_confirmed = 'A.09.99'")" = 0 ] || fail "overwritten"

echo "== a row removed on the server, and this machine's conflict: named by --verify --fleet"
"$dl" history --verify --fleet --fleet-url "$url" --history "$work/laptop-b.sqlite" >"$work/out"
expect_status 0 $? "$work/out" "verify of a whole fleet"
pg_sql postgres "DELETE FROM zx917.attempts WHERE local_id = 2 AND host = (SELECT host FROM zx917.attempts WHERE local_id = 3 LIMIT 1)" >/dev/null
"$dl" history --verify --fleet --fleet-url "$url" >"$work/out"
expect_status 1 $? "$work/out" "verify with a row removed"
expect_in "attempt 3: the attempt before it is missing on the server" "$work/out"
"$dl" history --verify --fleet --fleet-url "$url" --history "$work/laptop-a.sqlite" >"$work/out"
expect_in "attempt 1 of $work/laptop-a.sqlite" "$work/out" && expect_in "(a conflict)" "$work/out"

echo "== bad input: each said, the local record untouched"
before="$(sqlite3 "$work/laptop-b.sqlite" "SELECT group_concat(fleet_state || fleet_received) FROM attempts")"
download laptop-b
pg_sql postgres "CREATE DATABASE newer" && pg_sql newer "CREATE SCHEMA zx917; CREATE TABLE zx917.meta (one int PRIMARY KEY, version int); INSERT INTO zx917.meta VALUES (1, 99)"
pg_sql postgres "CREATE DATABASE other" && pg_sql other "CREATE SCHEMA zx917; CREATE TABLE zx917.attempts (x int)"
for row in "host=$work/nowhere dbname=x|cannot be reached" "host=$work/pg user=pw password=wrong-secret dbname=postgres|password authentication failed" \
    "host=$work/pg user=zx917 dbname=newer|newer version of the program" "host=$work/pg user=zx917 dbname=other|is not this program's" \
    "postgresql://pw:wrong-secret@[broken|not a connection string"; do
    IFS='|' read -r bad said <<<"$row"
    sync laptop-b 7 "1 still waiting" "$bad"
    expect_in "$said" "$work/err"
    expect_not_in "wrong-secret" "$work/err"
done
[ "$(sqlite3 "$work/laptop-b.sqlite" "SELECT group_concat(fleet_state || fleet_received) FROM attempts")" = "$before" ] ||
    fail "the local record changed"
echo "fleet: all cases as expected"
