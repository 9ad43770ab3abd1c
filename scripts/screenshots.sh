#!/bin/bash
# Takes the README's window screenshots: a virtual display with a window manager, the program
# on the default scene, the lens dialog clicked as a user would. Needs xvfb, openbox, xdotool
# and imagemagick (apt-get install xvfb openbox xdotool imagemagick) and a build in build/release.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
if [ -z "${VIDORAMA_IN_XVFB:-}" ]; then
    VIDORAMA_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x900x24" "$0" "$@"
fi
openbox >/dev/null 2>&1 &
sleep 1
(cd data && "$root/build/release/vidorama" >/dev/null 2>&1) &
sleep 2
shot() { import -window root /tmp/vidorama-shot.png; convert /tmp/vidorama-shot.png -crop 803x675+238+112 +repage "docs/$1"; }
shot window-linear.png
xdotool mousemove 420 140 click 1
sleep 0.7
eval "$(xdotool getwindowgeometry --shell "$(xdotool search --name 'Vlastnosti objektívu' | head -1)")"
xdotool mousemove $((X + 83)) $((Y + 134)) click 1
sleep 0.7
shot window-equal-area.png
xdotool mousemove $((X + 85)) $((Y + 66)) click 1
sleep 0.7
shot window-cylindrical.png
kill %2 %1 2>/dev/null || true
