#!/usr/bin/env bash
# Frames per second of a headless run with the demo voice that writes no
# pictures (1117 frames: a visit and the rest after it), the median of a
# number of runs (default 5), on the cores given (default 2).
# usage: tools/headless-speed.sh [BUILD_DIR] [RUNS] [CORES]
set -eu
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$SOURCE/build/release}" && pwd)
RUNS=${2:-5}
CORES=${3:-2}
FRAMES=1117
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cp -r "$SOURCE/data" "$WORK/"
cd "$WORK"
for _ in $(seq "$RUNS"); do
    start=$(date +%s.%N)
    taskset -c "$CORES" "$BUILD/quorin" --headless --frames "$FRAMES" --voice "$SOURCE/examples/voice.wav"
    end=$(date +%s.%N)
    echo "$start $end"
done | awk -v n="$FRAMES" '{ print n / ($2 - $1) }' | sort -g |
    awk '{ v[NR] = $1 } END { printf "%d frames a second (median of %d runs; slowest %d, fastest %d)\n", v[int((NR + 1) / 2)], NR, v[1], v[NR] }'
