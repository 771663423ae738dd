#!/bin/bash
# The committed default assets are exactly what the generator writes.
set -u
source "$(dirname "$0")/lib/scratch.sh"
mkdir out
"$BUILD/tools/assets/quorin-assets" out || fail "the generator ended with status $?"
for name in title.png CopyRight.png ground.bmp light1.bmp light2.bmp spheremap.bmp logo.bmp logo.x; do
    cmp "$SOURCE/data/$name" "out/$name" || fail "data/$name differs from the generator's output"
done
[ "$(ls out | wc -l)" -eq 8 ] || fail "the generator wrote other files"
exit $((failures > 0))
