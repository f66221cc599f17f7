#!/usr/bin/env bash
# Page turns in the real editor window as a user makes them, seen from outside: how long input
# waits for the window's thread while the user clicks through a 40-page book of 24 MP photos,
# three a page (bench/SaveLoadBench.cpp makes it), one click on the next-page button every
# half second to the last page, then back to the first. The wait is the time until the window
# answers a _NET_WM_PING, sent every 5 ms after the last answer (bench/contenders/InputWait.cpp):
# a Qt program answers it from its main thread, so a key or a click sent at that moment would
# have waited as long. Beside it, in the same round, a trivial Qt window pinged the same way for
# as long: the X server's own share of a wait.
# The first start is not counted: it finds where the page buttons are (the window's map of its
# widgets) and leaves the user folder as a start leaves it. Each round starts the editor afresh
# on the book, against a loopback port nobody listens on (no news window comes over the page).
# Usage: bench/pageturn.sh [build folder, default build] [rounds, default 3]
# Runs on a display of its own (Xvfb :$LUMORA_BENCH_DISPLAY, default 88), without a window manager.
set -euo pipefail
build=${1:-build}
rounds=${2:-3}
editor="$build/lumora-editor"
bench="$build/bench/lumora_bench"
waiter="$build/bench/lumora_input_wait"
trivial="$build/bench/lumora_trivial_window"
source "$(dirname "$0")/x-session.sh"
need_built "$editor" "$bench" "$waiter" "$trivial"
need_commands xdotool python3 Xvfb
own_display "${LUMORA_BENCH_DISPLAY:-88}"

echo "making the 40-page book of 24 MP photos..." >&2
LUMORA_SAVELOAD_KEEP="$work/book" LUMORA_SAVELOAD_PHOTO=6000x4000 \
    "$bench" --benchmark_filter='^BM_SaveLoadBook/40' >"$work/book.log" 2>&1
[[ -f "$work/book/book.kvd" ]] || { cat "$work/book.log" >&2; echo "the book was not made" >&2; exit 1; }
# The bench's own pages cache is not a run that ended badly.
rm -rf "$work/book/XDG_DATA_HOME/Zudidodi/LumoraEditor/KROPageCache"
export HOME="$work/home" XDG_DATA_HOME="$work/book/XDG_DATA_HOME" XDG_CONFIG_HOME="$work/book/XDG_CONFIG_HOME"
export XDG_CACHE_HOME="$work/cache" LUMORA_SERVICE_URL="http://127.0.0.1:9/"
mkdir -p "$HOME"

# Starts the editor on the book and waits until its window is up with the book's warning
# answered (the bench's book says it was made on another kind of computer); its window goes into
# $editor_window.
start_editor() {
    local runtime="$work/runtime-$1"
    mkdir -m 700 -p "$runtime"
    XDG_RUNTIME_DIR="$runtime" "$editor" "$work/book/book.kvd" >>"$work/editor.log" 2>&1 &
    editor_pid=$!
    pids+=("$editor_pid")
    local warning
    warning=$(timeout 60 xdotool search --sync --onlyvisible --name '^Warning$' | head -n 1)
    xdotool windowfocus --sync "$warning" key Return
    editor_window=$(timeout 30 xdotool search --sync --onlyvisible --name '^book\.kvd' | head -n 1)
}

stop_editor() {
    kill "$editor_pid" 2>/dev/null || true
    wait "$editor_pid" 2>/dev/null || true
}

# Where the page buttons are, from the window's map of its widgets.
LUMORA_UI_MAP="$work/ui.json" start_editor 0
for _ in $(seq 1 100); do [[ -s "$work/ui.json" ]] && break; sleep 0.1; done
read -r next_x next_y previous_x previous_y < <(python3 - "$work/ui.json" <<'EOF'
import json, sys
for _ in range(50):
    try:
        widgets = {w.get("name"): w for w in json.load(open(sys.argv[1]))["widgets"]}
        n, p = widgets["nextPageButton"], widgets["previousPageButton"]
        print(n["x"] + n["w"] // 2, n["y"] + n["h"] // 2, p["x"] + p["w"] // 2, p["y"] + p["h"] // 2)
        break
    except (OSError, ValueError, KeyError):
        import time; time.sleep(0.2)
EOF
)
stop_editor
[[ -n "${previous_y:-}" ]] || { echo "the page buttons were not found" >&2; exit 1; }

turns=39
ping_ms=$((turns * 500 + 2000))
# Clicks `turns` times at x y, one every half second, while the window is pinged.
turn_through() {
    local window=$1 x=$2 y=$3 out=$4
    xdotool mousemove "$x" "$y"
    "$waiter" "$window" "$ping_ms" >"$out" &
    local waiter_pid=$!
    sleep 0.5
    for _ in $(seq 1 "$turns"); do
        xdotool click 1
        sleep 0.5
    done
    wait "$waiter_pid"
}

for round in $(seq 1 "$rounds"); do
    start_editor "$round"
    # The first page settles: its photos decode.
    sleep 3
    turn_through "$editor_window" "$next_x" "$next_y" "$work/forward-$round"
    turn_through "$editor_window" "$previous_x" "$previous_y" "$work/back-$round"
    stop_editor
    XDG_RUNTIME_DIR="$work/runtime-$round" "$trivial" >/dev/null 2>&1 &
    trivial_pid=$!
    pids+=("$trivial_pid")
    contender=$(timeout 30 xdotool search --sync --onlyvisible --pid "$trivial_pid" --name . | head -n 1)
    "$waiter" "$contender" "$ping_ms" >"$work/trivial-$round"
    kill "$trivial_pid" 2>/dev/null || true
    wait "$trivial_pid" 2>/dev/null || true
done

python3 - "$work" "$rounds" "$(cut -d' ' -f1-3 /proc/loadavg)" <<'EOF'
import sys
work, rounds, load = sys.argv[1], int(sys.argv[2]), sys.argv[3]
print("input waits for the window's thread while turning a 40-page book of 24 MP photos, one turn")
print("every 0.5 s, %d rounds, load %s (ms; pings every 5 ms after the last answer):" % (rounds, load))
for case, label in (("forward", "to pages never shown"), ("back", "back through them"), ("trivial", "a trivial window")):
    for r in range(1, rounds + 1):
        fields = open("%s/%s-%d" % (work, case, r)).read().split()
        values = dict(zip(fields[0::2], fields[1::2]))
        print("  %-22s round %d: median %s, p99 %s, longest %s; over 16 ms %s, over 50 ms %s (of %s)" % (
            label, r, values["median"], values["p99"], values["max"], values["over16"], values["over50"], values["pings"]))
EOF
