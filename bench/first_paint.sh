#!/usr/bin/env bash
# Window start to first paint: the program beside a bare WebKitGTK window with a page, each run N times in turn
# under its own Xvfb with the same environment, each in a temporary home folder of its own (its first, unmeasured
# run creates the data folder, as an installed program finds it). Prints both medians and their ratio, for the
# probe's first frame and for the engine's first-contentful-paint entry of the same starts.
#   bench/first_paint.sh [build dir, default build/release] [runs, default 10]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
runs=${2:-10}
program=$build/quorvane
bare=$build/bench/bare_window
for exe in "$program" "$bare"; do
    [ -x "$exe" ] || { echo "missing $exe: build $build first" >&2; exit 1; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/program" "$scratch/bare"

# One start; prints its time to first paint in milliseconds as the probe saw it, then the engine's own
# first-contentful-paint entry on the same clock (the start-up trace gives it; the window only closes later).
measure() {
    local exe=$1 home=$2 out
    out=$(env HOME="$home" XDG_CONFIG_HOME="$home/xdg-config" XDG_CACHE_HOME="$home/xdg-cache" \
        XDG_DATA_HOME="$home/xdg-data" GDK_GL=disable WEBKIT_DISABLE_DMABUF_RENDERER=1 NO_AT_BRIDGE=1 \
        QUORVANE_BENCH_FIRST_PAINT=1 QUORVANE_TRACE_STARTUP=1 timeout 60 xvfb-run -a "$exe" 2>&1 >/dev/null || true)
    local ms fcp
    ms=$(printf '%s\n' "$out" | sed -n 's/^first-paint-ms //p' | tail -n 1)
    fcp=$(printf '%s\n' "$out" | awk '/ page: paint first-contentful-paint$/ { v = $2 } END { print v }')
    if [ -z "$ms" ] || [ -z "$fcp" ]; then
        printf '%s: no first paint reported:\n%s\n' "$exe" "$out" >&2
        exit 1
    fi
    echo "$ms $fcp"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

measure "$program" "$scratch/program" >/dev/null
measure "$bare" "$scratch/bare" >/dev/null
: >"$scratch/program.ms"
: >"$scratch/bare.ms"
for ((i = 1; i <= runs; i++)); do
    measure "$program" "$scratch/program" >>"$scratch/program.ms"
    measure "$bare" "$scratch/bare" >>"$scratch/bare.ms"
done

# $1: column of the measure's line; $2: what it is.
report() {
    local p b
    p=$(cut -d' ' -f"$1" "$scratch/program.ms" | median)
    b=$(cut -d' ' -f"$1" "$scratch/bare.ms" | median)
    echo "$2, median of $runs starts:"
    printf '  program      %8.1f ms   (%s)\n' "$p" "$(cut -d' ' -f"$1" "$scratch/program.ms" | sort -g | tr '\n' ' ')"
    printf '  bare window  %8.1f ms   (%s)\n' "$b" "$(cut -d' ' -f"$1" "$scratch/bare.ms" | sort -g | tr '\n' ' ')"
    awk -v p="$p" -v b="$b" 'BEGIN { printf "  ratio        %8.2fx\n", p / b }'
}
report 1 "first paint (process start to the first frame with the page's text, then one frame more)"
report 2 "the engine's first contentful paint (process start to its first-contentful-paint entry)"
