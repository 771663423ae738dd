#!/usr/bin/env bash
# Measures the processor time an idle windowed installation takes under Xvfb
# over a number of seconds (default 10), as a percentage of one core.
# usage: tools/idle-cpu.sh BUILD_DIR [SECONDS]
set -eu
BUILD=$(cd "$1" && pwd)
SECONDS_TO_MEASURE=${2:-10}
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
. "$SOURCE/tests/system/lib/xsession.sh"
trap stop_x_session EXIT
start_x_session
WORK=$(mktemp -d)
cp -r "$SOURCE/data" "$WORK/" 2>/dev/null || true
cd "$WORK"
SDL_AUDIODRIVER=dummy "$BUILD/quorin" --windowed 2>/dev/null &
PID=$!
wait_for_window Quorin 60 >/dev/null && wait_for_managed_window Quorin 60
sleep 2
ticks() { awk '{print $14 + $15}' "/proc/$PID/stat"; }
HZ=$(getconf CLK_TCK)
BEFORE=$(ticks)
sleep "$SECONDS_TO_MEASURE"
AFTER=$(ticks)
wmctrl -c Quorin
wait_for_exit "$PID" 60

awk -v t=$((AFTER - BEFORE)) -v hz="$HZ" -v s="$SECONDS_TO_MEASURE" \
    'BEGIN { printf "processor time over %d s: %.2f %% of one core\n", s, 100 * t / hz / s }'
