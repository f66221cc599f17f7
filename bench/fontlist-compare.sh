#!/usr/bin/env bash
# The text pane's font list against its contenders in one run, alternating round by round, with
# the medians and their ratios:
#   building the list (the first fontconfig listing of a fresh process, the faces named as the
#     text layer names them) against the plain fontconfig enumeration of the same faces in the
#     same kind of process, and against `fc-list` printing the same fields (a process of its own);
#   the pop-up opened again (the list already built).
# The faces are the machine's plus those of fonts-noto-core, fonts-texgyre and fonts-urw-base35,
# unpacked into a folder of the run's own and added through a fontconfig file of its own (with
# its own cache), so that nothing is installed on the machine for it and the other programs'
# fonts stay as they are.
# Usage: bench/fontlist-compare.sh [build folder, default build] [rounds, default 5]
# Needs apt-get (to download the three packages once), dpkg-deb, fc-cache, fc-list, python3.
# Pin it to one core with taskset when the machine is shared; the ratios are what to read.
set -euo pipefail
build=${1:-build}
rounds=${2:-5}
bench="$build/bench/lumora_bench"
[[ -x "$bench" ]] || { echo "no $bench: build the project first" >&2; exit 1; }
for tool in apt-get dpkg-deb fc-cache fc-list python3; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done
fonts=${LUMORA_BENCH_FONT_DIR:-$build/bench-fonts}
mkdir -p "$fonts"
fonts=$(cd "$fonts" && pwd)
for package in fonts-noto-core fonts-texgyre fonts-urw-base35; do
    if [[ ! -d "$fonts/$package" ]]; then
        (cd "$fonts" && apt-get download "$package" >/dev/null 2>&1) || { echo "cannot download $package" >&2; exit 1; }
        dpkg-deb -x "$fonts/${package}"_*.deb "$fonts/$package"
        rm -f "$fonts/${package}"_*.deb
    fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <cachedir>$work/cache</cachedir>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <dir>$fonts/fonts-noto-core/usr/share</dir>
  <dir>$fonts/fonts-texgyre/usr/share</dir>
  <dir>$fonts/fonts-urw-base35/usr/share</dir>
</fontconfig>
EOF
export FONTCONFIG_FILE="$work/fonts.conf"
export QT_QPA_PLATFORM=offscreen
fc-cache "$fonts" >/dev/null 2>&1 || true
faces=$(fc-list --format '%{family[0]}\n' | wc -l)
results="$work/results.txt"
: >"$results"

# Real time of one of our cases, in milliseconds.
ours() {
    "$bench" --benchmark_filter="^$1\$" --benchmark_format=json 2>/dev/null | python3 -c '
import json, sys
runs = [b for b in json.load(sys.stdin)["benchmarks"] if b.get("run_type") != "aggregate"]
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[runs[0]["time_unit"]]
print(round(runs[0]["real_time"] * scale, 3))'
}
# Wall time of a command, in milliseconds; a failing contender stops the run.
timed() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>"$work/error.txt" || { echo "contender failed: $*" >&2; cat "$work/error.txt" >&2; exit 1; }
    end=$(date +%s%N)
    awk -v ns=$((end - start)) 'BEGIN { printf "%.3f\n", ns / 1e6 }'
}
record() {
    [[ "$2" =~ ^[0-9.]+$ ]] || { echo "no time for $1" >&2; exit 1; }
    echo "$1 $2" >>"$results"
}
fclist() { fc-list --format '%{family}\t%{fullname}\t%{style}\t%{weight}\t%{slant}\t%{postscriptname}\n'; }
# A process that does nothing, to take process start-up off the fc-list figure.
empty() { /bin/true; }

echo "rounds: $rounds, faces: $faces, cores: $(nproc), load: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((round = 1; round <= rounds; ++round)); do
    record build_ours "$(ours BM_FontListBuild/iterations:1)"
    record build_fc "$(ours BM_FontconfigPlainEnumeration/iterations:1)"
    record fclist "$(timed fclist)"
    record empty "$(timed empty)"
    record second_ours "$(ours BM_FontListSecondUse)"
done

python3 - "$results" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    name, value = line.split()
    runs.setdefault(name, []).append(float(value))
med = {k: statistics.median(v) for k, v in runs.items()}
def row(label, ours, other, minus=None):
    o = med[other] - (med[minus] if minus else 0)
    print("%-58s %9.2f ms  %9.2f ms  %6.2fx" % (label, med[ours], o, med[ours] / o))
print("%-58s %12s  %12s  %7s" % ("case (ours against contender)", "ours", "contender", "ratio"))
row("font list build vs plain fontconfig enumeration", "build_ours", "build_fc")
row("font list build vs fc-list (less an empty process)", "build_ours", "fclist", "empty")
print("pop-up opened again (list built): %.4f ms" % med["second_ours"])
PY
