#!/bin/sh
# Accepts every frame the golden tests wrote as <name>.out.svg or <name>.out.png: it becomes
# the golden file.
# Look at the pictures first (e.g. convert x.out.svg x.png) and commit the accepted ones.
set -eu
cd "$(dirname "$0")/golden"
found=0
for out in *.out.svg *.out.png; do
    [ -e "$out" ] || continue
    ext="${out##*.}"
    mv "$out" "${out%.out.$ext}.$ext"
    echo "accepted ${out%.out.$ext}.$ext"
    found=1
done
[ "$found" = 1 ] || echo "nothing to accept"
