#!/bin/bash
# Measures frame time against triangle count (surface mode in linear and equidistant fisheye,
# wire mode in the fisheye) and plots it to docs/frame-time.png. Needs gnuplot (apt-get install gnuplot-nox) and a build
# with the benchmarks in build/ (or BUILD=...).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
csv=$(mktemp)
trap 'rm -f "$csv" "$csv.lin" "$csv.fish" "$csv.wire"' EXIT
"$build/bench/vidorama_bench" --benchmark_filter=FrameScaling --benchmark_min_time=1.5 \
    --benchmark_format=csv 2>/dev/null > "$csv"
series() { # projection, model
    grep "projection:$1/.*/model:$2\"" "$csv" |
        sed -E 's/.*triangles:([0-9]+)\/model:[0-9]",[0-9]+,([0-9.]+),.*/\1 \2/'
}
series 0 2 > "$csv.lin"
series 3 2 > "$csv.fish"
series 3 1 > "$csv.wire"
echo "linear, surface:"; cat "$csv.lin"
echo "equidistant fisheye, surface:"; cat "$csv.fish"
echo "equidistant fisheye, wire:"; cat "$csv.wire"
gnuplot <<PLOT
set terminal pngcairo size 720,440 font "DejaVu Sans,10"
set output "docs/frame-time.png"
set title "One frame, 801 x 601 (2 cores)"
set xlabel "triangles"
set ylabel "frame time [ms]"
set logscale xy
set grid
set key top left
plot "$csv.lin" using 1:2 with linespoints title "linear, surface", \
     "$csv.fish" using 1:2 with linespoints title "equidistant fisheye, surface", \
     "$csv.wire" using 1:2 with linespoints title "equidistant fisheye, wire"
PLOT
echo "wrote docs/frame-time.png"
