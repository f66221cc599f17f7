#!/usr/bin/env bash
# Start-up until the user sees the book, beside a trivial Qt window, alternating round by round in
# one run, with the medians and their ratios:
#   trivial   bench/contenders/TrivialWindow.cpp: a plain Qt main window of the editor's size;
#   answering the editor on the sample book with the sample print service answering;
#   silent    the same against a service that accepts connections and never answers (an outage,
#             a captive network): the start-up queries wait on it;
#   refused   the same against a loopback port nobody listens on;
#   none      the same with no service address in the settings at all;
#   first     the first start of all: an empty user folder each round, service answering;
#   empty     the editor without a book (the product selection comes up), service answering.
# A start counts until its window is on the screen as the user sees it: the X server's pixels are
# read back (bench/contenders/FrameWatch.cpp) about every 5 ms until they show what a settled start
# shows. For the editor that is the middle of the page view, the first page with its pictures, so
# the opening window must have gone and the pictures must be drawn; for the trivial window and the
# product selection their whole window. The pictures to wait for are taken from an uncounted start
# that is left to settle (against the refused port, so no news window comes over the page). Each
# start has its own runtime folder (the editor is single-instance); the user folders are made by a
# first run that is not counted.
# Then the open of the 40-page book of 120 photos beside a copy of its bytes, in the same run
# (bench/SaveLoadBench.cpp: load_ratio).
# Usage: bench/startup.sh [build folder, default build] [rounds, default 5]
# Runs on $DISPLAY, or on a display of its own (Xvfb :$LUMORA_BENCH_DISPLAY, default 87).
set -euo pipefail
build=${1:-build}
rounds=${2:-5}
editor="$build/lumora-editor"
trivial="$build/bench/lumora_trivial_window"
watch="$build/bench/lumora_frame_watch"
service=$(find "$build" -maxdepth 4 -type f -name lumora-print-service -perm -u+x | head -n 1)
source "$(dirname "$0")/x-session.sh"
need_built "$editor" "$trivial" "$watch" "$service"
need_commands xdotool python3
if [[ -z "${DISPLAY:-}" ]]; then
    own_display "${LUMORA_BENCH_DISPLAY:-87}"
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

# The window of a process whose name matches $2, once it is viewable and the only viewable
# window of the process (the opening window has gone); its geometry as X Y W H.
settled_window() {
    local pid=$1 name=$2 windows window
    for _ in $(seq 1 6000); do
        windows=$(xdotool search --all --onlyvisible --pid "$pid" --name '.' 2>/dev/null || true)
        window=$(xdotool search --all --onlyvisible --pid "$pid" --name "$name" 2>/dev/null | head -n 1 || true)
        if [[ -n "$window" && $(wc -w <<<"$windows") -eq 1 ]]; then
            eval "$(xdotool getwindowgeometry --shell "$window")"
            echo "$X $Y $WIDTH $HEIGHT"
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.01
    done
    return 1
}

# What a settled start shows: $REF gets the pixels and $REF.area the rectangle, which is the
# window's whole area, or with PAGE_VIEW=1 the middle of the editor's page view.
reference() {
    local ref=$1 name=$2 pid geometry x y w h
    shift 2
    find "$HOME" -name 'apc*' -type f -delete 2>/dev/null || true
    XDG_RUNTIME_DIR=$(mktemp -d "$work/run.XXXXXX") "$@" >"$work/reference.log" 2>&1 &
    pid=$!
    geometry=$(settled_window "$pid" "$name") || { echo "no settled window named $name: $*" >&2; return 1; }
    read -r x y w h <<<"$geometry"
    if [[ "${PAGE_VIEW:-0}" == 1 ]]; then
        x=$((x + w * 18 / 100)) y=$((y + h * 39 / 100)) w=$((w * 54 / 100)) h=$((h * 51 / 100))
    fi
    "$watch" settle "$ref" "$x" "$y" "$w" "$h" 1500 60000 || { echo "the window never settled: $*" >&2; return 1; }
    echo "$x $y $w $h" >"$ref.area"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# Milliseconds from the start of a command until the screen shows $REF in its rectangle; the
# process is then killed outright, so no quit path enters the measure. $TIMEOUT_MS bounds the
# wait (a minute unless told). Answers 2 when the X server hung up on the program before it could
# draw (see shown_ms).
start_ms() {
    local ms status=0 log="$work/start.log"
    # The page cache a killed run leaves would bring up the recovery question instead.
    find "$HOME" -name 'apc*' -type f -delete 2>/dev/null || true
    # shellcheck disable=SC2046
    ms=$(XDG_RUNTIME_DIR=$(mktemp -d "$work/run.XXXXXX") LUMORA_FRAME_WATCH_LOG=$log \
        "$watch" watch "$REF" $(cat "$REF.area") "${TIMEOUT_MS:-60000}" -- "$@") || status=$?
    case $status in
        0) echo "$ms" ;;
        3) echo "the screen never showed $(basename "$REF") in time: $*" >&2; return 1 ;;
        *) grep -q "could not connect to display" "$log" 2>/dev/null && return 2
           echo "ended before showing $(basename "$REF"): $*" >&2
           sed 's/^/  /' "$log" >&2
           return 1 ;;
    esac
}

# Xvfb now and then hangs up on a new client at once, after some dozens of killed starts (a plain
# Qt window alike); such a start never reached the program and is made again, up to twice.
shown_ms() {
    [[ -n "${REF:-}" ]] || { echo "shown_ms needs REF" >&2; return 1; }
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

# The editor's main window is named after its book; the opening window comes before it.
main_window="^$(basename "$book")"
trivial_window="^Trivial window$"
# The product selection, the window of a start without a book, has the program's name.
selection_window="^$(sed -n 's/^STR_COMMON_TITLE *= *//p' data/strings/en/presets.strings | head -n 1)\$"
[[ "$selection_window" != '^$' ]] || { echo "no product-selection title in data/strings" >&2; exit 1; }
# The first start makes the user folders, the office and the shipped data copied in: what every
# later start finds. An empty copy of nothing is what each first start of the rounds gets.
LUMORA_SERVICE_URL=$refused PAGE_VIEW=1 reference "$work/book.png" "$main_window" "$editor" "$book"
LUMORA_SERVICE_URL=$answering reference "$work/selection.png" "$selection_window" "$editor"
reference "$work/trivial.png" "$trivial_window" "$trivial"
# The check checked: the trivial window, which covers the page view's place, never shows the book,
# so its start must time out.
if REF=$work/book.png TIMEOUT_MS=3000 shown_ms "$trivial" >/dev/null 2>&1; then
    echo "the screen check counts a window that is not the book's: the times would be wrong" >&2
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
    record trivial "$(REF=$work/trivial.png shown_ms "$trivial")"
    record answering "$(REF=$work/book.png LUMORA_SERVICE_URL=$answering shown_ms "$editor" "$book")"
    record silent "$(REF=$work/book.png LUMORA_SERVICE_URL=$silent shown_ms "$editor" "$book")"
    record refused "$(REF=$work/book.png LUMORA_SERVICE_URL=$refused shown_ms "$editor" "$book")"
    record none "$(HOME=$nohome XDG_DATA_HOME=$nohome/data XDG_CONFIG_HOME=$nohome/config \
        XDG_CACHE_HOME=$nohome/cache REF=$work/book.png shown_ms "$editor" "$book")"
    fresh="$work/fresh.$round"
    mkdir -p "$fresh"
    record first "$(HOME=$fresh XDG_DATA_HOME=$fresh/data XDG_CONFIG_HOME=$fresh/config \
        XDG_CACHE_HOME=$fresh/cache REF=$work/book.png LUMORA_SERVICE_URL=$answering shown_ms "$editor" "$book")"
    rm -rf "$fresh"
    record empty "$(REF=$work/selection.png LUMORA_SERVICE_URL=$answering shown_ms "$editor")"
done
python3 - "$results" <<'PY'
import statistics, sys
times = {}
for line in open(sys.argv[1]):
    name, ms = line.split()
    times.setdefault(name, []).append(float(ms))
med = {k: statistics.median(v) for k, v in times.items()}
print("start-up until the book (or window) is on the screen, median of %d rounds (ms), load %s:"
      % (len(times["trivial"]), " ".join(open("/proc/loadavg").read().split()[:3])))
for name in ("trivial", "answering", "silent", "refused", "none", "first", "empty"):
    ratio = med[name] / med["trivial"]
    print("  %-10s %7.0f   %5.2f x trivial   (%s)" % (name, med[name], ratio, " ".join("%.0f" % t for t in times[name])))
PY

bench="$build/bench/lumora_bench"
if [[ -x "$bench" && "${LUMORA_BENCH_OPEN:-1}" != 0 ]]; then
    echo "open of the 40-page book until editable, beside cp -r of its folder (warm and cold):"
    QT_QPA_PLATFORM=offscreen "$bench" --benchmark_filter='^BM_SaveLoadBook/40' 2>/dev/null |
        grep -E 'BM_SaveLoadBook' || { echo "the open bench failed" >&2; exit 1; }
fi
