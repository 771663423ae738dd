#!/usr/bin/env bash
# Runs the installation: full screen where there is a display, otherwise a
# bounded headless run in a scratch folder.
# usage: tools/demo.sh [BUILD_DIR]
set -eu
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$SOURCE/build/release}" && pwd)
if [ -n "${DISPLAY:-}" ]; then
    cd "$SOURCE"
    exec "$BUILD/quorin"
fi
OUT=$SOURCE/out/demo
rm -rf "$OUT"
mkdir -p "$OUT"
cp -r "$SOURCE/data" "$OUT/" 2>/dev/null || mkdir -p "$OUT/data"
cd "$OUT"
"$BUILD/quorin" --headless --frames 200
echo "headless run of 200 frames finished in $OUT"
