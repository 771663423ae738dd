#!/usr/bin/env bash
# Frames per second of the demo's own headless run without its outputs: the
# demo voice visiting the tree CYCLES times (default 3, as tools/demo.sh
# plays it), the median of a number of runs (default 5), on the cores given
# (default 2).
# usage: tools/headless-speed.sh [BUILD_DIR] [RUNS] [CORES] [CYCLES]
set -eu
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$SOURCE/build/release}" && pwd)
RUNS=${2:-5}
CORES=${3:-2}
CYCLES=${4:-3}
# The voice's timing of tools/demo.sh: 3 s after the start, again every 18 s.
REPEAT=18
FRAMES=$(( (3 + CYCLES * REPEAT) * 1000 / 51 ))
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cp -r "$SOURCE/data" "$WORK/"
cd "$WORK"
for _ in $(seq "$RUNS"); do
    start=$(date +%s.%N)
    taskset -c "$CORES" "$BUILD/quorin" --headless --frames "$FRAMES" \
        --voice "$SOURCE/examples/voice.wav" --voice-start 3 --voice-repeat "$REPEAT"
    end=$(date +%s.%N)
    echo "$start $end"
done | awk -v n="$FRAMES" '{ print n / ($2 - $1) }' | sort -g |
    awk -v n="$FRAMES" -v c="$CYCLES" '{ v[NR] = $1 } END { printf "%d frames a second (%d frames, %d visitor cycles; median of %d runs; slowest %d, fastest %d)\n", v[int((NR + 1) / 2)], n, c, NR, v[1], v[NR] }'
