# Sourced by the bench scripts that drive the real editor on an X display: the checks for what
# they run, the run's folder with the processes it starts (all gone at exit), and a display of
# its own.

# need_built FILE...: every file is a program the build made.
need_built() {
    local tool
    for tool in "$@"; do
        [[ -x "$tool" ]] || { echo "missing $tool: build the project first" >&2; exit 1; }
    done
}

# need_commands NAME...: every command is installed.
need_commands() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
    done
}

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# own_display NUMBER: an Xvfb display of the run's own, exported as DISPLAY once it answers.
own_display() {
    local display=":$1"
    Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    export DISPLAY=$display
    for _ in $(seq 1 400); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done
    xdotool getdisplaygeometry >/dev/null 2>&1 || { echo "the display $display did not come up" >&2; exit 1; }
}
