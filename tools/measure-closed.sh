#!/usr/bin/env bash
# Measures what the piece costs while closed for the night: the processor
# time of the installation in a window under Xvfb (no window manager),
# started outside its opening hours (faketime sets the wall clock), with
# SDL's dummy sound driver and with a private PulseAudio server whose
# microphone is fed, beside the same window open and at rest. The program
# runs pinned to the given cores (taskset).
# usage: tools/measure-closed.sh QUORIN_BINARY [SECONDS] [CORES]   (CORES: a taskset list, default 3-4)
set -eu
QUORIN=$(readlink -f "$1")
SECONDS_TO_MEASURE=${2:-30}
CORES=${3:-3-4}
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
. "$SOURCE/tests/system/lib/xsession.sh"
. "$SOURCE/tests/system/lib/pulse.sh"
. "$SOURCE/tools/lib/window-cost.sh"
WORK=$(mktemp -d)
FEEDER=""
trap 'kill $FEEDER 2>/dev/null; stop_pulse_server; stop_x_session; rm -rf "$WORK"' EXIT
cp -r "$SOURCE/data" "$WORK/"
cd "$WORK"
export TZ=UTC
# Preloaded directly, so that $! is the program and not the faketime wrapper.
FAKETIME_LIB=$(ls /usr/lib/*/faketime/libfaketime.so.1 | head -n1)

# percent WALL_TIME: percent of one core over the measured seconds, from five
# seconds after the window appears, with the hours 17:00-18:00 and 19:00-20:00.
percent() {
    LD_PRELOAD=$FAKETIME_LIB FAKETIME="@2026-12-18 $1" FAKETIME_DONT_FAKE_MONOTONIC=1 taskset -c "$CORES" \
        "$QUORIN" --windowed --quiet --hours "17:00-18:00, 19:00-20:00" 2>/dev/null &
    window_cost $!
}

start_x_session 1280x720 none
export SDL_AUDIODRIVER=dummy
echo "closed, SDL dummy sound: $(percent 18:10:00) % of one core"
echo "open at rest, SDL dummy sound: $(percent 17:10:00) % of one core"
start_pulse_server
python3 "$SOURCE/tests/system/lib/tone_feeder.py" "$PULSE_FIFO" 0 &
FEEDER=$!
echo "closed, PulseAudio: $(percent 18:10:00) % of one core"
echo "open at rest, PulseAudio: $(percent 17:10:00) % of one core"
