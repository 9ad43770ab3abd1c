#!/bin/bash
# Measures frame time against triangle count (surface mode, linear and equidistant fisheye)
# and plots it to docs/frame-time.png. Needs gnuplot (apt-get install gnuplot-nox) and a build
# with the benchmarks in build/ (or BUILD=...).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
csv=$(mktemp)
trap 'rm -f "$csv" "$csv.lin" "$csv.fish"' EXIT
"$build/bench/vidorama_bench" --benchmark_filter=FrameScaling --benchmark_min_time=1.5 \
    --benchmark_format=csv 2>/dev/null > "$csv"
grep 'projection:0/' "$csv" | sed -E 's/.*triangles:([0-9]+)",[0-9]+,([0-9.]+),.*/\1 \2/' > "$csv.lin"
grep 'projection:3/' "$csv" | sed -E 's/.*triangles:([0-9]+)",[0-9]+,([0-9.]+),.*/\1 \2/' > "$csv.fish"
echo "linear:"; cat "$csv.lin"; echo "equidistant fisheye:"; cat "$csv.fish"
gnuplot <<PLOT
set terminal pngcairo size 720,440 font "DejaVu Sans,10"
set output "docs/frame-time.png"
set title "One frame, 801 x 601, surface mode (2 cores)"
set xlabel "triangles"
set ylabel "frame time [ms]"
set logscale xy
set grid
set key top left
plot "$csv.lin" using 1:2 with linespoints title "linear", \
     "$csv.fish" using 1:2 with linespoints title "equidistant fisheye"
PLOT
echo "wrote docs/frame-time.png"
