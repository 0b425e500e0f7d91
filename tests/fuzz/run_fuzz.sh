#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS (60 by default), as many at once as
# there are cores; fails on any crash, leak, hang or sanitizer report.
set -euo pipefail
seconds="${1:-60}"
zx917_root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$zx917_root/tools/deps.sh"

ensure_deps
dir="$zx917_root/build-fuzz"
cmake -S "$zx917_root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZX917_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$dir" -j"$(nproc)" --target fuzz_download_file fuzz_reception fuzz_avi fuzz_signature zx917-mkfile zx917-clipgen >/dev/null
# Small seed corpora for each target.
corpus="$dir/corpus"
mkdir -p "$corpus/download_file" "$corpus/reception" "$corpus/avi" "$corpus/signature"
"$dir/tools/zx917-clipgen" "$corpus/avi/Filemove.avi"
"$dir/tools/zx917-mkfile" --bytes 600 "$corpus/download_file/intel.hex" >/dev/null
"$dir/tools/zx917-mkfile" --bytes 600 --srec "$corpus/download_file/srec.hex" >/dev/null
printf 'A.01.02\r\nMDSP:\r\nCDMA:\r\nAMPS:\r\nMPU:\r\nxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx[EOF]\r\n' \
    >"$corpus/download_file/minimal.hex"
# A key and its signatures in both forms, as minisign makes them.
minisign -G -f -W -p "$corpus/key.pub" -s "$corpus/key.sec" >/dev/null
for form in -l ""; do minisign -S $form -s "$corpus/key.sec" -m "$corpus/key.pub" -x "$corpus/sig" >/dev/null &&
    cat "$corpus/key.pub" "$corpus/sig" >"$corpus/signature/seed${form:-ED}"; done
i=0
for stage_step in '\x00\x02' '\x01\x00' '\x02\x00' '\x03\x00' '\x04\x04' '\x05\x06' '\x07\x08' '\x08\x01'; do
    for answer in '0,"No error"\r\n' 'Quorvex,ZX917,SN0001234567,FW----------A.01.02\r\n' \
        'DOWNLOAD READY\r\n\xffREV A.01.02 10\r\n' 'REV A.01.02 10\r\n\xffOPEN\r\n' \
        'P2A\r\n\xffRESTART:P2\r\n' 'P3A\r\n' 'EP1\r\n' 'ABORT\r\n' 'CLOSE\r\nREV A.01.02 10\r\n\xffREBOOT\r\n'; do
        printf "${stage_step}\x00${answer}" >"$corpus/reception/seed$i"
        i=$((i + 1))
    done
done
export dir seconds
printf '%s\n' download_file reception avi signature | xargs -P "$(nproc)" -I{} bash -c '
    echo "fuzz_{}: ${seconds}s"
    "$dir/tests/fuzz/fuzz_{}" "$dir/corpus/{}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$dir/fuzz_{}-" >"$dir/fuzz_{}.log" 2>&1 ||
        { echo "fuzz_{} found a fault:" >&2; tail -40 "$dir/fuzz_{}.log" >&2; exit 1; }
    grep -H "stat::number_of_executed_units" "$dir/fuzz_{}.log" || true'
