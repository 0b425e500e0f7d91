# Sourced by the scripts that drive the windows under Xvfb.
# window TITLE: the id of the shown window with this exact title, waited for up to 10 s.
window() {
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    echo "no window '$1'" >&2
    return 1
}

# start_xvfb DIR GEOMETRY: an Xvfb of our own on a display it picks itself, answering, exported
# as DISPLAY; its pid appended to the caller's array pids. A display just given up by another
# server can still be held a moment by it: the new server then ends at once, and is started
# again (three tries). -noreset: a server that resets when its last client leaves refuses
# connections for that moment, and a test connects and leaves several times.
start_xvfb() {
    local dir="$1" geometry="$2" xpid try
    for try in 1 2 3; do
        rm -f "$dir/display"
        Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp -noreset 3>"$dir/display" >/dev/null 2>&1 &
        xpid=$!
        for _ in $(seq 100); do [ -s "$dir/display" ] || ! kill -0 "$xpid" 2>/dev/null && break; sleep 0.05; done
        export DISPLAY=":$(cat "$dir/display" 2>/dev/null)"
        for _ in $(seq 50); do
            kill -0 "$xpid" 2>/dev/null || break
            if xdpyinfo >/dev/null 2>&1; then
                sleep 0.3  # still ours a moment later: it is the one that answered
                kill -0 "$xpid" 2>/dev/null && { pids+=("$xpid"); return 0; }
                break
            fi
            sleep 0.1
        done
        kill -9 "$xpid" 2>/dev/null || true
    done
    echo "FAIL: no X server of our own would start" >&2
    return 1
}

# end_started DIR: ends what the script started (the caller's array pids): asked, waited for up
# to 5 s each, then ended by force; then DIR goes, its files no longer in use.
end_started() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do
        for _ in $(seq 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$p" 2>/dev/null || true
    done
    rm -rf "$1" 2>/dev/null || true
}
