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
