#!/usr/bin/env bash
# Window start to first paint: the program beside a bare WebKitGTK window with a page, each run N times in turn
# under its own Xvfb with the same environment, each in a temporary home folder of its own (its first, unmeasured
# run creates the data folder, as an installed program finds it). Prints both medians and their ratio.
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

# One start; prints its time to first paint in milliseconds.
measure() {
    local exe=$1 home=$2 out
    out=$(env HOME="$home" XDG_CONFIG_HOME="$home/xdg-config" XDG_CACHE_HOME="$home/xdg-cache" \
        XDG_DATA_HOME="$home/xdg-data" GDK_GL=disable WEBKIT_DISABLE_DMABUF_RENDERER=1 NO_AT_BRIDGE=1 \
        QUORVANE_BENCH_FIRST_PAINT=1 timeout 60 xvfb-run -a "$exe" 2>&1 >/dev/null || true)
    local ms
    ms=$(printf '%s\n' "$out" | sed -n 's/^first-paint-ms //p' | tail -n 1)
    if [ -z "$ms" ]; then
        printf '%s: no first paint reported:\n%s\n' "$exe" "$out" >&2
        exit 1
    fi
    echo "$ms"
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

p=$(median <"$scratch/program.ms")
b=$(median <"$scratch/bare.ms")
echo "first paint, median of $runs starts (process start to the first frame with the page's text):"
printf '  program      %8.1f ms   (%s)\n' "$p" "$(sort -g "$scratch/program.ms" | tr '\n' ' ')"
printf '  bare window  %8.1f ms   (%s)\n' "$b" "$(sort -g "$scratch/bare.ms" | tr '\n' ' ')"
awk -v p="$p" -v b="$b" 'BEGIN { printf "  ratio        %8.2fx\n", p / b }'
