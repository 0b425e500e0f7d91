#!/usr/bin/env bash
# Prints the size of the tests against the size of the code, in non-blank, non-comment lines:
# C++ and scripts under tests/ against C++ under src/ and tools/. The suite aims at 0.35 at most.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

# count FILE... : lines that are neither blank nor wholly comment (//, /* */ in C++; # in scripts)
count() {
    [ $# -eq 0 ] && { echo 0; return; }
    awk '
        FNR == 1 { block = 0; cpp = (FILENAME ~ /\.(cpp|h|hpp|cc)$/) }
        {
            line = $0
            sub(/^[ \t]+/, "", line); sub(/[ \t\r]+$/, "", line)
            if (cpp) {
                if (block) { if (line ~ /\*\//) { block = 0; sub(/^.*\*\//, "", line) } else next }
                if (line ~ /^\/\*/) { if (line !~ /\*\//) { block = 1; next } sub(/^\/\*.*\*\//, "", line) }
                if (line ~ /^\/\//) next
            } else if (line ~ /^#/) next
            if (line != "") n++
        }
        END { print n + 0 }' "$@"
}

mapfile -t code < <(cd "$root" && find src tools -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
mapfile -t test_cpp < <(cd "$root" && find tests -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
mapfile -t test_sh < <(cd "$root" && find tests -type f \( -name '*.sh' -o -name '*.py' \) | sort)
cd "$root"
c=$(count "${code[@]}")
tc=$(count "${test_cpp[@]}")
ts=$(count ${test_sh[@]+"${test_sh[@]}"})
awk -v c="$c" -v tc="$tc" -v ts="$ts" 'BEGIN {
    printf "code (src/, tools/ C++):   %6d lines\n", c
    printf "tests (tests/ C++):        %6d lines\n", tc
    printf "tests (tests/ scripts):    %6d lines\n", ts
    printf "ratio tests/code:          %6.3f (goal: at most 0.35, %d lines)\n", (tc + ts) / c, int(c * 0.35)
}'
