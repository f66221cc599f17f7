#!/usr/bin/env bash
# The output-speed cases beside their contenders in one run, alternating round by round, with
# the medians and their ratios:
#   box export (24 MP picture into a 30 x 30 cm box at 350 dpi, page encoded at quality 99)
#     against `vips thumbnail` to the same size plus `cjpeg -quality 99`, and against the codec
#     floor: `djpeg` of the source at the DCT scale the export uses plus `cjpeg` of the page, one
#     process (a floor for one core) and as many processes over as many pictures as there are
#     cores (the floor per picture for our export, which runs on all of them); the picture is a
#     photo-like one (grain and edges at a camera's size) the bench writes into $TMPDIR;
#   the tone chain (12 MP; exposure, gamma, saturation, contrast, hue, sharpening) on one core
#     and on all, against the same steps in vips;
#   folder thumbnails (the grid's listing) against `vipsthumbnail` and `djpeg -scale 1/8` over
#     the same files (60 distinct 12 MP photos with grain), as many processes as we run threads;
#   the print page (render + JPEG of a 30 x 30 cm page at 350 dpi with three 24 MP photos)
#     against its codec floor (libjpeg-turbo decoding the photos at the DCT scale their boxes
#     need, in parallel, and encoding the drawn page at quality 99);
#   the print PDF of a book of LUMORA_PDF_BENCH_PAGES pages (10 unless set), three photos of its
#     own on each page, against its codec floor (libjpeg-turbo decoding each page's photos at the
#     DCT scale each box needs, a drawn page encoded at quality 99, the pages written into one
#     file), pages in parallel on the cores the run may use; with each side's peak memory.
# Every case runs on a user folder laid as a start of the program lays it (the bench does it).
# Any contender that fails stops the run.
# Usage: bench/compare.sh [build folder, default build] [rounds, default 3]
#                         [cases, comma-separated from box,tone,thumbs,page,pdf; default all]
# Needs libvips-tools and libjpeg-turbo-progs (tools/packages.txt). Pin it to free cores with
# taskset when the machine is shared; the ratios are what to read, not the times.
set -euo pipefail
build=${1:-build}
rounds=${2:-3}
cases=",${3:-box,tone,thumbs,page,pdf},"
wants() { [[ "$cases" == *",$1,"* ]]; }
export LUMORA_PDF_BENCH_PAGES=${LUMORA_PDF_BENCH_PAGES:-10}
bench="$build/bench/lumora_bench"
[[ -x "$bench" ]] || { echo "no $bench: build the project first" >&2; exit 1; }
for tool in vips vipsthumbnail djpeg cjpeg python3; do
    command -v "$tool" >/dev/null || { echo "missing $tool (install tools/packages.txt)" >&2; exit 1; }
done
work=$(mktemp -d /dev/shm/lumora-compare.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
export LUMORA_BENCH_JPEG_DIR="$work/jpegs"
# Photos as a camera gives them: 12 MP, each with its own grain (the bench writes them).
export LUMORA_BENCH_JPEG_WIDTH=${LUMORA_BENCH_JPEG_WIDTH:-4000}
export LUMORA_BENCH_JPEGS=${LUMORA_BENCH_JPEGS:-60}
export QT_QPA_PLATFORM=offscreen
cores=$(nproc)
results="$work/results.txt"
: >"$results"

# Milliseconds of wall time of a command; a failing contender fails the whole run, with its
# error shown, so that no ratio is ever read off a step that did not run.
timed() {
    local start end
    start=$(date +%s%N)
    if ! "$@" >/dev/null 2>"$work/error.txt"; then
        echo "contender failed: $*" >&2
        cat "$work/error.txt" >&2
        return 1
    fi
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}
record() {
    [[ "$2" =~ ^[0-9.]+$ ]] || { echo "no time for $1" >&2; exit 1; }
    echo "$1 $2" >>"$results"
}
# Times a contender and records it; stops the run when it fails.
record_timed() {
    local name=$1 ms
    shift
    ms=$(timed "$@") || exit 1
    record "$name" "$ms"
}

# Real time per iteration of one of our cases, in milliseconds; a case that fails, skips with an
# error or does not run stops the run as a failing contender does.
ours() {
    if ! "$bench" --benchmark_filter="^$1\$" --benchmark_format=json >"$work/ours.json" 2>"$work/ours.txt"; then
        echo "our case failed: $1" >&2
        cat "$work/ours.txt" >&2
        return 1
    fi
    python3 - "$1" "$work/ours.json" <<'PY'
import json, sys
name, path = sys.argv[1], sys.argv[2]
runs = [b for b in json.load(open(path))["benchmarks"] if b.get("run_type") != "aggregate"]
if not runs:
    sys.exit("our case did not run: " + name)
for run in runs:
    if run.get("error_occurred") or run.get("skipped"):
        sys.exit("our case failed: %s: %s" % (name, run.get("error_message", "")))
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[runs[0]["time_unit"]]
print(round(runs[0]["real_time"] * scale, 1), round(runs[0].get("peakRSS_kB", 0) / 1024))
PY
}
# Times one of our cases and records it; stops the run when it fails.
record_ours() {
    local out
    out=$(ours "$2") || exit 1
    record "$1" "${out% *}"
    record "$1_peak_MB" "${out#* }"
}

# Contenders.
# Written by the box export case on its first run, where Qt puts temporary files.
picture="${TMPDIR:-/tmp}/lumora-bench-24mp-photo.jpg"
side=4134
vips_box() {
    vips thumbnail "$picture" "$work/vips.ppm" "$side" --height "$side" --crop centre &&
        cjpeg -quality 99 "$work/vips.ppm" >"$work/vips.jpg"
}
floor_box() {
    # A 6000 x 4000 picture filling a 4134-pixel box needs it whole: DCT scale 1/1. The page
    # encoded is the real one (the picture at the box's size), not a flat page that compresses
    # to nothing.
    djpeg -scale 1/1 "$picture" >"$work/decoded.ppm" && cjpeg -quality 99 "$work/page.ppm" >"$work/page.jpg"
}
floor_box_all() {
    # One decode and one encode per core at once, each its own process over its own copy.
    seq 1 "$cores" | xargs -P "$cores" -I{} sh -c \
        'djpeg -scale 1/1 "$1" >/dev/null && cjpeg -quality 99 "$2/page.ppm" >"$2/page{}.jpg"' _ "$picture" "$work"
}
vips_tone() {
    # The same steps: into linear light, exposure, gamma, saturation with hue (one matrix),
    # contrast, back to sRGB, sharpening; one process per step over uncompressed files in memory.
    vips colourspace "$work/tone12.v" "$work/t1.v" scrgb &&
        vips linear "$work/t1.v" "$work/t2.v" 1.41421356 0 &&
        vips math2_const "$work/t2.v" "$work/t3.v" pow 1.2 &&
        vips recomb "$work/t3.v" "$work/t4.v" "$work/hue.mat" &&
        vips linear -- "$work/t4.v" "$work/t5.v" 1.1 -0.05 &&
        vips colourspace "$work/t5.v" "$work/t6.v" srgb &&
        vips sharpen "$work/t6.v" "$work/t7.v" --sigma 1.69
}
# The folder split into one share per core (at least one file each), so that as many processes
# run as our grid runs threads.
share_per_core() {
    local files
    files=$(find "$LUMORA_BENCH_JPEG_DIR" -name '*.jpg' | wc -l)
    ((files > 0)) || { echo "no photos in $LUMORA_BENCH_JPEG_DIR" >&2; return 1; }
    echo $(((files + cores - 1) / cores))
}
vips_thumbs() {
    local share
    share=$(share_per_core) || return 1
    mkdir -p "$work/vt" && find "$LUMORA_BENCH_JPEG_DIR" -name '*.jpg' -print0 |
        xargs -0 -P "$cores" -n "$share" vipsthumbnail -s 160 -o "$work/vt/%s.jpg"
}
djpeg_thumbs() {
    local share
    share=$(share_per_core) || return 1
    find "$LUMORA_BENCH_JPEG_DIR" -name '*.jpg' -print0 |
        xargs -0 -P "$cores" -n "$share" sh -c 'for f; do djpeg -scale 1/8 "$f" >/dev/null || exit 255; done' _
}

echo "rounds: $rounds, cores: $cores, cases: ${cases:1:-1}, print PDF pages: $LUMORA_PDF_BENCH_PAGES, load: $(cut -d' ' -f1-3 /proc/loadavg)"
# The all-threads tone case is registered with the machine's thread count, which taskset does not
# change; take its name from the bench itself.
tone_all_case=$("$bench" --benchmark_list_tests --benchmark_filter='^BM_ToneChain12MP/' 2>/dev/null | grep -v '/1/' | head -n 1)
for ((round = 1; round <= rounds; ++round)); do
    if wants box; then
        record_ours box_ours BM_BoxExport24MP_30cm_350dpi_Jpeg99/iterations:3
        if [[ ! -s "$work/page.ppm" ]]; then
            [[ -s "$picture" ]] || { echo "the box export case wrote no picture at $picture" >&2; exit 1; }
            vips thumbnail "$picture" "$work/page.ppm" "$side" --height "$side" --crop centre
        fi
        record_timed box_vips vips_box
        record_timed box_floor floor_box
        ms=$(timed floor_box_all) || exit 1
        record box_floor_all "$(awk -v ms="$ms" -v n="$cores" 'BEGIN { printf "%.1f", ms / n }')"
    fi
    if wants tone; then
        if [[ ! -s "$work/hue.mat" ]]; then
            # The box export case writes the picture on its first run.
            [[ -s "$picture" ]] || ours BM_BoxExport24MP_30cm_350dpi/iterations:3 >/dev/null || exit 1
            vips thumbnail "$picture" "$work/tone12.v" 4000 --height 3000 --crop centre
            # Saturation 1.3 about Rec. 709 luma, then a 0.3 radian turn about the grey axis.
            python3 - "$work/hue.mat" <<'PY'
import math, sys
s, a = 1.3, 0.3
w = (0.2126, 0.7152, 0.0722)
sat = [[w[j] * (1 - s) + (s if i == j else 0) for j in range(3)] for i in range(3)]
c, n, k = math.cos(a), math.sin(a) / math.sqrt(3), (1 - math.cos(a)) / 3
hue = [[c + k, k - n, k + n], [k + n, c + k, k - n], [k - n, k + n, c + k]]
m = [[sum(hue[i][t] * sat[t][j] for t in range(3)) for j in range(3)] for i in range(3)]
with open(sys.argv[1], "w") as f:
    f.write("3 3\n" + "\n".join(" ".join("%.6f" % v for v in row) for row in m) + "\n")
PY
        fi
        record_ours tone_ours_1 BM_ToneChain12MP/1/real_time
        record_ours tone_ours_all "$tone_all_case"
        VIPS_CONCURRENCY=1 record_timed tone_vips_1 vips_tone
        record_timed tone_vips_all vips_tone
    fi
    if wants thumbs; then
        record_ours thumbs_ours BM_ThumbnailListingFolder/iterations:2/manual_time
        record_timed thumbs_vips vips_thumbs
        record_timed thumbs_djpeg djpeg_thumbs
    fi
    if wants page; then
        record_ours page_ours BM_PageRenderJpeg_30cm_350dpi/iterations:3/real_time
        record_ours page_floor BM_CodecFloor_30cm_350dpi/iterations:3/real_time
    fi
    if wants pdf; then
        record_ours pdf_ours BM_PrintPdf_30cm_350dpi_AllCores/iterations:1/real_time
        record_ours pdf_floor BM_PrintPdfCodecFloor_30cm_350dpi_AllCores/iterations:1/real_time
    fi
done

python3 - "$results" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    name, value = line.split()
    runs.setdefault(name, []).append(float(value))
med = {k: statistics.median(v) for k, v in runs.items()}
def row(label, ours, other):
    print("%-52s %9.1f ms  %9.1f ms  %6.2fx" % (label, med[ours], med[other], med[ours] / med[other]))
print("%-52s %12s  %12s  %7s" % ("case (ours against contender)", "ours", "contender", "ratio"))
if "box_ours" in med:
    row("box export + jpeg 99 vs vips thumbnail + cjpeg", "box_ours", "box_vips")
    row("box export + jpeg 99 vs codec floor, one process", "box_ours", "box_floor")
    row("box export + jpeg 99 vs codec floor, all cores/picture", "box_ours", "box_floor_all")
if "tone_ours_1" in med:
    row("tone chain 12 MP, one core vs vips", "tone_ours_1", "tone_vips_1")
    row("tone chain 12 MP, all cores vs vips", "tone_ours_all", "tone_vips_all")
if "thumbs_ours" in med:
    row("folder thumbnails vs vipsthumbnail", "thumbs_ours", "thumbs_vips")
    row("folder thumbnails vs djpeg -scale 1/8 (parallel)", "thumbs_ours", "thumbs_djpeg")
if "page_ours" in med:
    row("print page render + jpeg 99 vs codec floor", "page_ours", "page_floor")
if "pdf_ours" in med:
    row("print PDF vs codec floor", "pdf_ours", "pdf_floor")
    print("print PDF peak memory: ours %d MB, floor %d MB" % (med["pdf_ours_peak_MB"], med["pdf_floor_peak_MB"]))
if "tone_ours_1" in med:
    mp = 12.0
    print("tone chain throughput: %.1f MP/s one core, %.1f MP/s all cores" % (mp / med["tone_ours_1"] * 1e3, mp / med["tone_ours_all"] * 1e3))
print("load at the end: " + " ".join(open("/proc/loadavg").read().split()[:3]))
PY
