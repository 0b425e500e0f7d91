#!/usr/bin/env bash
# The service record end to end: zx917-download against zx917-sim on pseudo-terminals, each
# attempt's row read back with `zx917-download history`. Usage: history.sh BUILD_DIR
set -uo pipefail
bin="$1/tools"
what=history
. "$(dirname "${BASH_SOURCE[0]}")/preamble.sh"
export ZX917_TICK_MS=20  # the fast test build's ticks: time-outs in a fraction of a second
dl="$bin/zx917-download-fasttick"

# row FIELD: a field of the newest attempt, from --json; count: how many rows --json gives.
row() { "$dl" history --all --json | python3 -c 'import json, sys; v = json.load(sys.stdin)[0][sys.argv[1]]; print("" if v is None else v)' "$1"; }
count() { "$dl" history --all --json "$@" | python3 -c 'import json, sys; print(len(json.load(sys.stdin)))'; }

"$bin/zx917-mkfile" --revision A.02.00 --bytes 6000 "$work/NEW.HEX" >/dev/null || fail mkfile

echo "== where the record is: --history, else ZX917_HISTORY, else XDG_DATA_HOME (absolute), else HOME"
# where ZX917_HISTORY XDG_DATA_HOME HOME [options]: the record that history reads.
where() {
    ZX917_HISTORY="$1" XDG_DATA_HOME="$2" HOME="$3" "$dl" history "${@:4}" |
        sed -n 's/^No download attempts recorded in \(.*\)\.$/\1/p'
}
for case in "$work/z|$work/x|$work/h|--history $work/o|$work/o" "$work/z|$work/x|$work/h||$work/z" \
    "|$work/x|$work/h||$work/x/zx917/history.sqlite" "|x|$work/h||$work/h/.local/share/zx917/history.sqlite"; do
    IFS='|' read -r z x h opts want <<<"$case"
    # shellcheck disable=SC2086
    got="$(where "$z" "$x" "$h" $opts)"
    [ "$got" = "$want" ] || fail "history with ZX917_HISTORY='$z' XDG_DATA_HOME='$x' HOME='$h' $opts read '$got', not '$want'"
done

echo "== no record yet: no rows and nothing to verify, status 0; --limit 0 is a mistake"
"$dl" history --verify >"$work/out" || fail "history --verify without a record exited $?"
expect_in "No service record at $ZX917_HISTORY yet: nothing to verify." "$work/out"
"$dl" history --limit 0 >"$work/out" 2>&1
expect_status 2 $? "$work/out" "--limit 0"

echo "== a success and a start not answered: one row each (the outcomes of each end: the unit tests)"
# An identity and a file name that SQL, CSV and JSON each take apart, with a byte that is not
# ASCII in each (the identity is the instrument's single-byte text, the name UTF-8).
identity=$'Quorvex,"ZX917";S/N \'12\',3\xe9'
name=$'NEW,"x";\xc3\xa9 1.HEX'
cp "$work/NEW.HEX" "$work/$name"
start_sim good --revision A.01.00 --identity "$identity"
"$dl" download --port "$work/good" --file "$work/$name" --yes >"$work/out" 2>&1 \
    || fail "download exited $?: $(cat "$work/out")"
start_sim cancel --revision A.01.00
"$dl" download --port "$work/cancel" --file "$work/NEW.HEX" </dev/null >/dev/null 2>&1 \
    && fail "a download without an answer to 'OK to start' went on"
[ "$(row outcome)" = cancelled ] || fail "no answer recorded as '$(row outcome)'"
[ "$(count)" = 2 ] || fail "$(count) rows, not 2"

echo "== the successful row: identity, revisions, file and its SHA-256, as they were"
python3 - "$work" "$dl" "$identity" "$name" "$(sha256sum "$work/$name" | cut -d' ' -f1)" <<'PY' || fail "fields"
import csv, io, json, subprocess, sys
work, dl, identity, name, sha = sys.argv[1:6]
# The instrument's answer: its 39 characters, then the revision.
identity = identity.encode("utf-8", "surrogateescape").decode("latin-1").ljust(39, "-")
name = name.encode("utf-8", "surrogateescape").decode("utf-8")
as_json = json.loads(subprocess.run([dl, "history", "--all", "--json"], capture_output=True, check=True).stdout)
text = subprocess.run([dl, "history", "--all", "--csv"], capture_output=True, check=True).stdout.decode("utf-8")
as_csv = list(csv.DictReader(io.StringIO(text, newline="")))
for rows, form in ((as_json, "json"), (as_csv, "csv")):
    r = rows[-1]  # the oldest: the successful one
    want = {"outcome": "success", "front_end": "command line", "identity": identity + "A.01.00",
            "revision_before": "A.01.00", "revision_announced": "A.02.00",
            "revision_confirmed": "A.02.00", "file_name": name, "file_path": work + "/" + name,
            "file_sha256": sha, "port": work + "/good", "line_settings": "9600,n,8,1 CR+LF"}
    for k, v in want.items():
        if r[k] != v:
            sys.exit(f"{form}: {k} is {r[k]!r}, not {v!r}")
    if int(r["records_sent"]) < 20 or int(r["file_size"]) < 6000 or not r["ended"]:
        sys.exit(f"{form}: counts {r}")
PY
[ "$(count --instrument "S/N '12'")" = 1 ] || fail "--instrument"
"$dl" history --limit 1 >"$work/out"
[ "$(wc -l <"$work/out")" = 2 ] && grep -q "^STARTED (UTC) *FRONT END *PORT .*$work/cancel" <(tr '\n' ' ' <"$work/out") || fail "--limit 1: $(cat "$work/out")"

echo "== a process killed during the transfer leaves an interrupted row"
start_sim slow --revision A.01.00 --line-rate
"$bin/zx917-download" download --port "$work/slow" --file "$work/NEW.HEX" --yes \
    --trace "$work/slow.trace" >/dev/null 2>&1 &
victim=$!
# Killed once records are really on the line: twenty of them in the trace, at the download speed.
records() { cat "$work/slow.trace" 2>/dev/null | grep -c '^ *[0-9.]* TX \[38400,E,8,1 hs3\] \\x00'; }
wait_for "twenty records on the line" 60 eval '[ "$(records)" -ge 20 ]'
kill -9 "$victim"
wait "$victim" 2>/dev/null
[ "$(row outcome)" = interrupted ] || fail "killed download recorded as '$(row outcome)'"
[ "$(row ended)" = "" ] || fail "killed download has an end"
[ "$(row revision_announced)" = A.02.00 ] || fail "the interrupted row lacks what was known"

echo "== handing it on: --history, the chain, the CSV guard, any case, the service report"
rec="$work/handed.sqlite"
formula='=SUM(1).HEX'
cp "$work/NEW.HEX" "$work/$formula"
start_sim h1 --revision A.01.00
"$dl" download --history "$rec" --port "$work/h1" --file "$work/$formula" --yes --operator alice >/dev/null 2>&1 ||
    fail "download into --history"
start_sim h2 --revision A.01.00
"$dl" download --history "$rec" --port "$work/h2" --file "$work/NEW.HEX" --yes --operator alice >/dev/null 2>&1 ||
    fail "second download into --history"
"$dl" history --history "$rec" --verify >"$work/v" || fail "verify: $(cat "$work/v")"
expect_in "is whole: 2 attempts" "$work/v"
"$dl" history --history "$rec" --csv | grep -qF "'=SUM(1).HEX" || fail "a formula in the CSV"
[ "$(count --history "$rec" --instrument QUORVEX)" = 2 ] || fail "--instrument in any case"
# A failed attempt too: its report gives the reason and the file's size.
start_sim h3 --revision A.01.00 --fault abort:DL:5
"$dl" download --history "$rec" --port "$work/h3" --file "$work/NEW.HEX" --yes --operator bob >/dev/null 2>&1 &&
    fail "a download the instrument aborted succeeded"
# The shift: by outcome, by failure reason, by operator.
"$dl" history --history "$rec" --since "$(date -u +%F)" --summary --json >"$work/shift" || fail "--summary"
expect_in '"attempts": 3, "outcomes": {"success": 2, "aborted_by_instrument": 1}, "reasons": [{"reason": "The instrument asked to abort' "$work/shift"
expect_in '"operators": [{"operator": "alice", "attempts": 2, "success": 2}, {"operator": "bob", "attempts": 1, "success": 0}]' "$work/shift"
for id in 1 3; do
    "$dl" report $id --history "$rec" --pdf "$work/report$id.pdf" --html "$work/report$id.html" \
        --customer "Acme Labs GmbH" --site "Building 4, Lab 2" || fail "report $id exited $?"
    pdftotext -layout "$work/report$id.pdf" "$work/report$id.txt" || fail "pdftotext"
done
# Each report names the instrument, the file, the engineer (GECOS), the customer, the result, in
# local time, and ends with the signature line and the row's hash.
engineer="$(getent passwd "$(id -un)" | cut -d: -f5 | cut -d, -f1)"
for id in 1 3; do
    tr -s ' \n' ' ' <"$work/report$id.txt" | sed 's/\xef\xac\x81/fi/g' >"$work/flat$id"
    started="$(sqlite3 "$rec" "SELECT started FROM attempts WHERE id = $id")"
    for field in "ZX917 Firmware Service Report" "Quorvex ZX917" SN0001234567 A.01.00 "$(sqlite3 "$rec" "SELECT file_size FROM attempts WHERE id = $id") bytes" \
        "$(sqlite3 "$rec" "SELECT substr(file_sha256, 1, 32) FROM attempts WHERE id = $id")" "$(date -d "$started" '+%Y-%m-%d %H:%M')" \
        "${engineer:-$(id -un)}" "Acme Labs GmbH" "Building 4, Lab 2" "Signature not signed" "Engineer's signature" "Attempt $id of the service record" \
        "$(sqlite3 "$rec" "SELECT substr(row_hash, 1, 32) FROM attempts WHERE id = $id")"; do
        expect_in "$field" "$work/flat$id"
    done
    expect_not_in "$started" "$work/flat$id"
done
expect_in "Firmware A.02.00 was downloaded, and the instrument confirmed it." "$work/flat1"
expect_in "did not complete (aborted by instrument). The instrument asked to abort" "$work/flat3"
sqlite3 "$rec" "UPDATE attempts SET revision_confirmed = 'A.09.99' WHERE id = 1" || fail "sqlite3"
"$dl" history --history "$rec" --verify >"$work/v"
expect_status 1 $? "$work/v" "an edited record"
expect_in "Row 1 of" "$work/v"
# An altered row gives no customer report, and the history marks it.
"$dl" report 1 --history "$rec" --pdf "$work/altered.pdf" 2>"$work/v" && fail "a report of an altered row"
grep -q "row 1 of .* does not match" "$work/v" || fail "report said: $(cat "$work/v")"
[ ! -e "$work/altered.pdf" ] || fail "a PDF of an altered row"
[ "$("$dl" history --history "$rec" 2>/dev/null | grep -c 'ALTERED? ')" = 3 ] || fail "altered rows not marked"
"$dl" history --history "$rec" --json | grep -q '"unverified": true' || fail "altered rows not marked in JSON"
echo "history: all cases as expected"
