#!/usr/bin/env bash
# Start-up to a mapped main window, beside a trivial Qt window, alternating round by round in one
# run, with the medians and their ratios:
#   trivial   bench/contenders/TrivialWindow.cpp: a plain Qt main window of the editor's size;
#   answering the editor on the sample book with the sample print service answering;
#   silent    the same against a service that accepts connections and never answers (an outage,
#             a captive network): the start-up queries wait on it;
#   refused   the same against a loopback port nobody listens on;
#   none      the same with no service address in the settings at all;
#   empty     the editor without a book (the product selection comes up), service answering.
# A window counts as mapped when X reports a viewable window of the process with the name asked
# for (the editor's main window is named after its book; the trivial window and the product
# selection by their own names); polled every 5 ms, the same for every contender. Before the
# rounds the check itself is checked: a name that no window has must time out. Each run has its own runtime folder (the editor is
# single-instance); the user folders are made by a first run that is not counted.
# Then the open of the 40-page book of 120 photos beside a plain copy of its bytes, in the same
# run (bench/SaveLoadBench.cpp: load_ratio).
# Usage: bench/startup.sh [build folder, default build] [rounds, default 5]
# Runs on $DISPLAY, or on a display of its own (Xvfb :$LUMORA_BENCH_DISPLAY, default 87).
set -euo pipefail
build=${1:-build}
rounds=${2:-5}
editor="$build/lumora-editor"
trivial="$build/bench/lumora_trivial_window"
service=$(find "$build" -maxdepth 4 -type f -name lumora-print-service -perm -u+x | head -n 1)
for tool in "$editor" "$trivial" "$service"; do
    [[ -x "$tool" ]] || { echo "missing $tool: build the project first" >&2; exit 1; }
done
for tool in xdotool python3; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
if [[ -z "${DISPLAY:-}" ]]; then
    display=":${LUMORA_BENCH_DISPLAY:-87}"
    Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    export DISPLAY=$display
    for _ in $(seq 1 400); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done
    xdotool getdisplaygeometry >/dev/null 2>&1 || { echo "the display $display did not come up" >&2; exit 1; }
fi
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
export XDG_CACHE_HOME="$work/home/cache"
mkdir -p "$HOME"
book="$work/sample-book.kvd"
cp data/samples/sample-book.kvd "$book"

"$service" --port 0 --uploads "$work/uploads" >"$work/service.out" 2>/dev/null &
pids+=($!)
# Accepts connections (the kernel completes them) and never reads nor answers.
python3 -c '
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(128)
print("http://127.0.0.1:%d/" % s.getsockname()[1], flush=True)
time.sleep(1e6)' >"$work/silent.out" &
pids+=($!)
for _ in $(seq 1 100); do
    [[ -s "$work/service.out" && -s "$work/silent.out" ]] && break
    sleep 0.05
done
answering=$(head -n 1 "$work/service.out")
silent=$(head -n 1 "$work/silent.out")

# A loopback port that refuses connections: bound for a free number, then closed.
refused=$(python3 -c '
import socket
s = socket.socket(); s.bind(("127.0.0.1", 0)); print("http://127.0.0.1:%d/" % s.getsockname()[1])')

# Milliseconds from the start of a command to its first viewable window whose name matches
# $WINDOW; the process is then killed outright, so no quit path (which a modal window such as
# the opening progress would hold up) enters the measure. xdotool joins its search conditions
# with "or" unless told --all: without it any visible window of the process would count.
# $TIMEOUT_POLLS bounds the wait (12000 polls, about a minute, unless told).
# Answers 2 when the X server hung up on the program before it could draw (see mapped_ms).
start_ms() {
    local start end pid window log="$work/start.log"
    # The page cache a killed run leaves would bring up the recovery question instead.
    find "$HOME" -name 'apc*' -type f -delete 2>/dev/null || true
    start=$(date +%s%N)
    XDG_RUNTIME_DIR=$(mktemp -d "$work/run.XXXXXX") "$@" >"$log" 2>&1 &
    pid=$!
    for _ in $(seq 1 "${TIMEOUT_POLLS:-12000}"); do
        window=$(xdotool search --all --onlyvisible --pid "$pid" --name "$WINDOW" 2>/dev/null || true)
        if [[ -n "$window" ]]; then
            end=$(date +%s%N)
            kill -KILL "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
            echo $(((end - start) / 1000000))
            return 0
        fi
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid" 2>/dev/null || true
            grep -q "could not connect to display" "$log" && return 2
            echo "ended without a window: $*" >&2
            sed 's/^/  /' "$log" >&2
            return 1
        fi
        sleep 0.005
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "no window named $WINDOW in time: $*" >&2
    return 1
}

# Xvfb now and then hangs up on a new client at once, after some dozens of killed starts while
# the search polls (a plain Qt window alike); such a start never reached the program and is
# made again, up to twice.
mapped_ms() {
    [[ -n "${WINDOW:-}" ]] || { echo "mapped_ms needs WINDOW" >&2; return 1; }
    local attempt status
    for attempt in 1 2 3; do
        status=0
        start_ms "$@" || status=$?
        [[ $status -eq 2 ]] || return $status
        [[ $attempt -lt 3 ]] && echo "the X server hung up on a start; made again: $*" >&2
    done
    echo "the X server hung up on three starts in a row: $*" >&2
    return 1
}

# The user folders, the office and the shipped data copied in: what every later start finds.
# The editor's main window is named after its book; the progress window of the opening comes
# before it and does not count.
main_window="^$(basename "$book")"
trivial_window="^Trivial window$"
# The product selection, the window of a start without a book, has the program's name.
selection_window="^$(sed -n 's/^STR_COMMON_TITLE *= *//p' data/strings/en/presets.strings | head -n 1)\$"
[[ "$selection_window" != '^$' ]] || { echo "no product-selection title in data/strings" >&2; exit 1; }
WINDOW=$main_window LUMORA_SERVICE_URL=$answering mapped_ms "$editor" "$book" >/dev/null
# The check checked: the editor has no window of this name, so this run must time out.
if WINDOW="^no window is named this$" TIMEOUT_POLLS=200 LUMORA_SERVICE_URL=$answering \
    mapped_ms "$editor" "$book" >/dev/null 2>&1; then
    echo "the window check counts a window of another name: the times would be wrong" >&2
    exit 1
fi
# No service address: a second home whose settings name none.
nohome="$work/nohome"
cp -a "$HOME" "$nohome"
settings=$(find "$nohome" -name LORSystem.lor -type f | head -n 1)
[[ -n "$settings" ]] || { echo "no settings file in the user folders" >&2; exit 1; }
python3 - "$settings" <<'PY'
import re, sys
path = sys.argv[1]
text = open(path, encoding="utf-8").read()
out, section = [], None
for line in text.splitlines():
    m = re.match(r"\s*\[(.*)\]\s*$", line)
    if m:
        section = m.group(1)
    elif section == "URL" and "=" in line and not line.lstrip().startswith(";"):
        line = line.split("=", 1)[0] + "="
    out.append(line)
open(path, "w", encoding="utf-8").write("\n".join(out) + "\n")
PY
results="$work/results.txt"
: >"$results"
record() {
    [[ "$2" =~ ^[0-9]+$ ]] || { echo "no time for $1" >&2; exit 1; }
    echo "$1 $2" >>"$results"
}
for round in $(seq 1 "$rounds"); do
    record trivial "$(WINDOW=$trivial_window mapped_ms "$trivial")"
    record answering "$(WINDOW=$main_window LUMORA_SERVICE_URL=$answering mapped_ms "$editor" "$book")"
    record silent "$(WINDOW=$main_window LUMORA_SERVICE_URL=$silent mapped_ms "$editor" "$book")"
    record refused "$(WINDOW=$main_window LUMORA_SERVICE_URL=$refused mapped_ms "$editor" "$book")"
    record none "$(HOME=$nohome XDG_DATA_HOME=$nohome/data XDG_CONFIG_HOME=$nohome/config \
        XDG_CACHE_HOME=$nohome/cache WINDOW=$main_window mapped_ms "$editor" "$book")"
    record empty "$(WINDOW=$selection_window LUMORA_SERVICE_URL=$answering mapped_ms "$editor")"
done
python3 - "$results" <<'PY'
import statistics, sys
times = {}
for line in open(sys.argv[1]):
    name, ms = line.split()
    times.setdefault(name, []).append(float(ms))
med = {k: statistics.median(v) for k, v in times.items()}
print("start-up to a mapped window, median of %d rounds (ms), load %s:"
      % (len(times["trivial"]), " ".join(open("/proc/loadavg").read().split()[:3])))
for name in ("trivial", "answering", "silent", "refused", "none", "empty"):
    ratio = med[name] / med["trivial"]
    print("  %-10s %7.0f   %5.2f x trivial   (%s)" % (name, med[name], ratio, " ".join("%.0f" % t for t in times[name])))
PY

bench="$build/bench/lumora_bench"
if [[ -x "$bench" && "${LUMORA_BENCH_OPEN:-1}" != 0 ]]; then
    echo "open of the 40-page book beside a plain copy of its bytes:"
    QT_QPA_PLATFORM=offscreen "$bench" --benchmark_filter='^BM_SaveLoadBook/40' 2>/dev/null |
        grep -E 'BM_SaveLoadBook' || { echo "the open bench failed" >&2; exit 1; }
fi
