#!/bin/bash
# Sets up, builds, and shows VIDORAMA's main job on the bundled default scene.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVIDORAMA_BUILD_TESTS=OFF \
      -DVIDORAMA_BUILD_BENCH=OFF >/dev/null
cmake --build build/release
mkdir -p out
./build/release/vidorama-render data/dom.dat -o out/dom.png
./build/release/vidorama-render data/dom.dat -o out/dom-fisheye.png --projection 3 --yaw 0.6 \
    --pitch 1.25 --overlay lens --overlay readout
echo "Rendered the default scene: $(pwd)/out/dom.png and $(pwd)/out/dom-fisheye.png"
