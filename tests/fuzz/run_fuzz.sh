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
cmake --build "$dir" -j"$(nproc)" --target fuzz_download_file fuzz_reception fuzz_avi zx917-mkfile zx917-clipgen >/dev/null
bash "$zx917_root/tests/fuzz/make_seeds.sh" "$dir/corpus" "$dir/tools/zx917-mkfile" "$dir/tools/zx917-clipgen"
export dir seconds
printf '%s\n' download_file reception avi | xargs -P "$(nproc)" -I{} bash -c '
    echo "fuzz_{}: ${seconds}s"
    "$dir/tests/fuzz/fuzz_{}" "$dir/corpus/{}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$dir/fuzz_{}-" >"$dir/fuzz_{}.log" 2>&1 ||
        { echo "fuzz_{} found a fault:" >&2; tail -40 "$dir/fuzz_{}.log" >&2; exit 1; }
    grep -H "stat::number_of_executed_units" "$dir/fuzz_{}.log" || true'
