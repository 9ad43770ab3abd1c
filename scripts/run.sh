#!/bin/bash
# Sets up, builds and starts VIDORAMA on the bundled default scene. Without a display the
# window runs on a virtual one (xvfb) and a screenshot of it is saved instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVIDORAMA_BUILD_TESTS=OFF \
      -DVIDORAMA_BUILD_BENCH=OFF >/dev/null
cmake --build build/release
mkdir -p out
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    cd data
    exec ../build/release/vidorama
fi
echo "No display found: running the window on a virtual display (xvfb) and taking a screenshot."
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    (cd data && ../build/release/vidorama) &
    sleep 3
    import -window root out/vidorama-window.png
    kill $!'
./build/release/vidorama-render data/dom.dat -o out/dom-fisheye.png --projection 3 --yaw 0.6 \
    --pitch 1.25 --overlay lens --overlay readout
echo "Screenshot of the window: $(pwd)/out/vidorama-window.png"
echo "A fisheye frame from vidorama-render: $(pwd)/out/dom-fisheye.png"
