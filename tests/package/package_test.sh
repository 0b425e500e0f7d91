#!/usr/bin/env bash
# The Debian package as a user gets it: built with cpack, checked by lintian,
# desktop-file-validate and appstreamcli, unpacked into a scratch root, its programs run from
# there, and its wizard started offscreen (as nobody when run as root) from a program folder it
# may not write to: the download folder appears in the user's data folder.
#   tests/package/package_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
for tool in cpack dpkg-deb lintian desktop-file-validate appstreamcli help2man setpriv; do
    command -v "$tool" >/dev/null || { echo "package test: $tool is missing (tools/package.sh installs it)" >&2; exit 1; }
done
scratch="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; chmod -R u+w "$scratch"; rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
fail() { echo "package test: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$scratch/out" >/dev/null)
deb="$(ls "$scratch"/out/zx917_*_amd64.deb)"
echo "== $(basename "$deb"): lintian"
lintian --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1 || { cat "$scratch/lintian.log" >&2; fail "lintian"; }

echo "== unpacked into a scratch root"
root="$scratch/root"
dpkg-deb -x "$deb" "$root"
for app in zx917a zx917station; do
    desktop-file-validate "$root/usr/share/applications/com.quorvex.$app.desktop"
    appstreamcli validate --no-net "$root/usr/share/metainfo/com.quorvex.$app.metainfo.xml"
done
for f in /usr/share/icons/hicolor/scalable/apps/com.quorvex.zx917a.svg /usr/share/icons/hicolor/256x256/apps/com.quorvex.zx917a.png \
    /usr/share/icons/hicolor/scalable/apps/com.quorvex.zx917station.svg /usr/share/icons/hicolor/48x48/apps/com.quorvex.zx917station.png \
    /usr/share/man/man1/zx917a.1.gz /usr/share/man/man1/zx917-station.1.gz /usr/share/doc/zx917/copyright /usr/bin/zx917-station \
    /usr/lib/zx917/ZX917A.HLP /usr/lib/zx917/Filemove.avi /usr/lib/zx917/ZX917A.installed /usr/lib/udev/rules.d/60-zx917-serial.rules; do
    [ -s "$root$f" ] || fail "missing: $f"
done
dpkg-deb -f "$deb" Recommends | grep -q qt6-wayland || fail "no Recommends: qt6-wayland"
for option in --json --yes --verify --csv --pdf --html --sha256 --history --answers-on-stdin '.SH "EXIT STATUS"' '.SH "PORT ACCESS"'; do
    zcat "$root/usr/share/man/man1/zx917-download.1.gz" | grep -qF -- "${option//-/\\-}" || fail "zx917-download(1) does not name $option"
done
# The udev rule gives the seat's user the instrument's adapters and keeps ModemManager off them;
# it never opens a port to everybody.
rule="$root/usr/lib/udev/rules.d/60-zx917-serial.rules"
if grep -v '^#' "$rule" | grep . | grep -v 'TAG+="uaccess"' | grep -q . || grep -q MODE "$rule" ||
    grep -v '^#' "$rule" | grep . | grep -qv 'ENV{ID_MM_DEVICE_IGNORE}="1"'; then fail "the udev rule: $(cat "$rule")"; fi
if udevadm verify --help >/dev/null 2>&1; then udevadm verify "$rule"; fi

version="$(dpkg-deb -f "$deb" Version)"
for p in zx917a zx917-download zx917-station; do
    "$root/usr/bin/$p" --version | grep -qx "$p ${version%-*}" || fail "$p --version"
done
"$root"/usr/bin/zx917-sim --help | grep -q "^usage: zx917-sim" || fail "zx917-sim --help"
for p in zx917a zx917-download zx917-sim zx917-station; do
    status=0
    "$root/usr/bin/$p" --no-such-option >/dev/null 2>&1 || status=$?
    [ "$status" = 2 ] || fail "$p: an unknown option ended with $status, not 2"
done

echo "== the wizard from a program folder it may not write to"
chmod -R a-w "$root/usr/lib/zx917"
home="$scratch/home"
mkdir -p "$home/run" && chmod 700 "$home/run"
as_user=()
if [ "$(id -u)" = 0 ]; then
    chown -R nobody "$home"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
env -i PATH=/usr/bin:/bin HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen \
    ZX917_COM1=/nonexistent ${as_user[@]+"${as_user[@]}"} "$root/usr/bin/zx917a" >"$scratch/wizard.log" 2>&1 &
pid=$!
for _ in $(seq 300); do
    [ -d "$home/data/ZX917A/HEX" ] || ! kill -0 "$pid" 2>/dev/null && break
    sleep 0.1
done
[ -d "$home/data/ZX917A/HEX" ] || { cat "$scratch/wizard.log" >&2; fail "no download folder under XDG_DATA_HOME"; }
[ ! -e "$root/usr/lib/zx917/HEX" ] || fail "HEX made in the program folder"
kill -0 "$pid" || fail "the wizard did not keep running"
echo "download folder: \$XDG_DATA_HOME/ZX917A/HEX; the wizard is running"
