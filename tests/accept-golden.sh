#!/bin/sh
# Accepts every frame the golden tests wrote as <name>.out.svg: it becomes the golden file.
# Look at the pictures first (e.g. convert x.out.svg x.png) and commit the accepted ones.
set -eu
cd "$(dirname "$0")/golden"
found=0
for out in *.out.svg; do
    [ -e "$out" ] || continue
    mv "$out" "${out%.out.svg}.svg"
    echo "accepted ${out%.out.svg}.svg"
    found=1
done
[ "$found" = 1 ] || echo "nothing to accept"
