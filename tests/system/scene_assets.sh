#!/bin/bash
# The committed default assets are exactly what the generator writes.
set -euo pipefail
build=$1
source=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$build/tools/assets/quorin-assets" "$out"
status=0
for name in title.png CopyRight.png ground.bmp light1.bmp light2.bmp spheremap.bmp logo.bmp logo.x; do
    if ! cmp "$source/data/$name" "$out/$name"; then
        echo "data/$name differs from the generator's output" >&2
        status=1
    fi
done
[ "$(ls "$out" | wc -l)" -eq 8 ] || { echo "the generator wrote other files" >&2; status=1; }
exit $status
