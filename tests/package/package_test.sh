#!/usr/bin/env bash
# The Debian package as a user gets it: built with cpack, checked by lintian,
# desktop-file-validate and appstreamcli, unpacked into a scratch root, its programs run from
# there, and its wizard started offscreen from a program folder it may not write to: the
# download folder appears in the user's data folder.
#   tests/package/package_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
for tool in cpack dpkg-deb lintian desktop-file-validate appstreamcli help2man setpriv; do
    command -v "$tool" >/dev/null || { echo "package test: $tool is missing (tools/package.sh installs it)" >&2; exit 1; }
done
scratch="$(mktemp -d)"
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    chmod -R u+w "$scratch" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
chmod 755 "$scratch"

echo "== cpack"
(cd "$build" && cpack -G DEB -B "$scratch/out" >/dev/null)
deb="$(ls "$scratch"/out/zx917_*_amd64.deb)"
echo "$(basename "$deb")"

echo "== lintian"
status=0
lintian --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1 || status=$?
grep -v "running with root privileges" "$scratch/lintian.log" || true
[ "$status" = 0 ] || { echo "lintian failed ($status)" >&2; exit 1; }

echo "== unpacked into a scratch root"
root="$scratch/root"
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root"/usr/share/applications/com.quorvex.zx917a.desktop
desktop-file-validate "$root"/usr/share/applications/com.quorvex.zx917station.desktop
appstreamcli validate --no-net "$root"/usr/share/metainfo/com.quorvex.zx917a.metainfo.xml
appstreamcli validate --no-net "$root"/usr/share/metainfo/com.quorvex.zx917station.metainfo.xml
for f in /usr/share/icons/hicolor/scalable/apps/com.quorvex.zx917a.svg \
    /usr/share/icons/hicolor/256x256/apps/com.quorvex.zx917a.png \
    /usr/share/icons/hicolor/scalable/apps/com.quorvex.zx917station.svg \
    /usr/share/icons/hicolor/48x48/apps/com.quorvex.zx917station.png \
    /usr/share/man/man1/zx917a.1.gz /usr/share/man/man1/zx917-station.1.gz \
    /usr/share/doc/zx917/copyright /usr/bin/zx917-station \
    /usr/lib/zx917/ZX917A.HLP /usr/lib/zx917/Filemove.avi /usr/lib/zx917/ZX917A.installed \
    /usr/lib/udev/rules.d/60-zx917-serial.rules; do
    [ -s "$root$f" ] || { echo "missing: $f" >&2; exit 1; }
done
dpkg-deb -f "$deb" Recommends | grep -q qt6-wayland || { echo "no Recommends: qt6-wayland" >&2; exit 1; }
for option in --json --yes --verify --csv --pdf --html --sha256 --history --answers-on-stdin; do
    zcat "$root/usr/share/man/man1/zx917-download.1.gz" | grep -qF -- "${option//-/\\-}" ||
        { echo "zx917-download(1) does not name $option" >&2; exit 1; }
done
for section in "EXIT STATUS" "FILES" "ENVIRONMENT" "PORT ACCESS"; do
    for page in zx917a zx917-download; do
        zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q "^\.SH \"\?$section" ||
            { echo "$page(1) has no $section section" >&2; exit 1; }
    done
done

echo "== the udev rule"
rule="$root/usr/lib/udev/rules.d/60-zx917-serial.rules"
python3 - "$rule" <<'PY'
import re, sys
# Each rule: comma-separated KEY=="match" or KEY+=/=/"assignment"; no MODE="0666".
item = re.compile(r'\s*(SUBSYSTEM|ATTRS\{\w+\}|TAG|ENV\{\w+\})(==|\+=|=)"[^"]*"\s*')
rules = 0
for n, line in enumerate(open(sys.argv[1]), 1):
    line = line.strip()
    if not line or line.startswith("#"):
        continue
    for part in line.split(","):
        if not item.fullmatch(part):
            sys.exit(f"line {n}: cannot read {part!r}")
    for must in ('TAG+="uaccess"', 'ENV{ID_MM_DEVICE_IGNORE}="1"'):
        if must not in line:
            sys.exit(f"line {n}: no {must}")
    rules += 1
if "MODE" in open(sys.argv[1]).read():
    sys.exit("a MODE in the rule")
print(f"{rules} rules read")
PY
if udevadm verify --help >/dev/null 2>&1; then udevadm verify "$rule"; fi

version="$(dpkg-deb -f "$deb" Version)"
"$root"/usr/bin/zx917-download --version | grep -qx "zx917-download ${version%-*}"
"$root"/usr/bin/zx917a --version | grep -qx "zx917a ${version%-*}"
"$root"/usr/bin/zx917-sim --help | grep -q "^usage: zx917-sim"
"$root"/usr/bin/zx917-station --version | grep -qx "zx917-station ${version%-*}"
"$root"/usr/bin/zx917-station --help | grep -q "^usage: zx917-station"
for p in zx917a zx917-download zx917-sim zx917-station; do
    status=0
    "$root/usr/bin/$p" --no-such-option >/dev/null 2>&1 || status=$?
    [ "$status" = 2 ] || { echo "$p: an unknown option ended with $status, not 2" >&2; exit 1; }
done
echo "programs answer --version and --help, refuse unknown options with 2"

echo "== the wizard from a program folder it may not write to"
chmod -R a-w "$root/usr/lib/zx917"
home="$scratch/home"
mkdir -p "$home/run" && chmod 700 "$home/run"
as_user=()
if [ "$(id -u)" = 0 ]; then
    # root may write anywhere: the wizard runs as nobody, as an engineer would run it.
    chown -R nobody "$home"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
env -i PATH=/usr/bin:/bin HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" \
    QT_QPA_PLATFORM=offscreen ZX917_COM1=/nonexistent \
    ${as_user[@]+"${as_user[@]}"} "$root/usr/bin/zx917a" >"$scratch/wizard.log" 2>&1 &
pid=$!
for _ in $(seq 300); do
    [ -d "$home/data/ZX917A/HEX" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if [ ! -d "$home/data/ZX917A/HEX" ]; then
    echo "no download folder under XDG_DATA_HOME" >&2
    cat "$scratch/wizard.log" >&2
    exit 1
fi
[ ! -e "$root/usr/lib/zx917/HEX" ] || { echo "HEX made in the program folder" >&2; exit 1; }
kill -0 "$pid" || { echo "the wizard did not keep running" >&2; exit 1; }
echo "download folder: \$XDG_DATA_HOME/ZX917A/HEX; the wizard is running"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null || true
pid=""

if [ "$(id -u)" = 0 ]; then
    echo "== the wizard run as root (sudo zx917a): still never into its own folder"
    chmod -R u+w "$root/usr/lib/zx917"
    rootdata="$scratch/rootdata"
    mkdir -p "$scratch/rootrun" && chmod 700 "$scratch/rootrun"
    env -i PATH=/usr/bin:/bin HOME="$scratch" XDG_DATA_HOME="$rootdata" \
        XDG_RUNTIME_DIR="$scratch/rootrun" QT_QPA_PLATFORM=offscreen ZX917_COM1=/nonexistent \
        "$root/usr/bin/zx917a" >"$scratch/wizard-root.log" 2>&1 &
    pid=$!
    for _ in $(seq 300); do
        [ -d "$rootdata/ZX917A/HEX" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -d "$rootdata/ZX917A/HEX" ] || { cat "$scratch/wizard-root.log" >&2; echo "root: no HEX" >&2; exit 1; }
    [ ! -e "$root/usr/lib/zx917/HEX" ] || { echo "root: HEX made in the program folder" >&2; exit 1; }
    echo "as root: \$XDG_DATA_HOME/ZX917A/HEX"
fi
