#!/usr/bin/env bash
# Measures what the loop costs: the processor time of the installation at
# rest in a window under Xvfb (title gone, no visitor), with openbox and with
# no window manager, and with openbox again with --status and the status page
# open in a headless browser; the processor time, resident memory and frames
# per second while the demo voice grows a tree, in the 640 x 480 window and
# full screen at 1920 x 1080 and 3840 x 2160 (no window manager); the frames
# per second of a headless run of the demo voice that writes no pictures; and
# the wall time --dump adds per frame.
# The program runs pinned to the given cores (taskset), so that runs compare on a
# shared machine; repeat the script and interleave builds to see the spread.
# usage: tools/measure-loop.sh QUORIN_BINARY [SECONDS] [CORES]   (CORES: a taskset list, default 3-4)
set -eu
QUORIN=$(readlink -f "$1")
SECONDS_TO_MEASURE=${2:-10}
CORES=${3:-3-4}
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
. "$SOURCE/tests/system/lib/xsession.sh"
. "$SOURCE/tools/lib/window-cost.sh"
WORK=$(mktemp -d)
trap 'stop_x_session; rm -rf "$WORK"' EXIT
cp -r "$SOURCE/data" "$WORK/"
cd "$WORK"

# Percent of one core the window's process takes over the measured seconds,
# from five seconds after its window appears (the title is gone by then);
# the arguments are more options for the program.
idle_percent() {
    SDL_AUDIODRIVER=dummy taskset -c "$CORES" "$QUORIN" --windowed --quiet "$@" 2>/dev/null &
    window_cost $!
}

# While the demo voice grows a tree (from 8 s after the start, the tree
# growing, to 16 s, grown whole): the percent of one core the process takes,
# its resident memory then, and the frames a second over the run's first
# 330 frames (the title, the visit and the tree; 19.6 when every frame is on
# time). $1: the screen's size; the rest: the program's options.
full_tree() {
    local size=$1 pid before after rss start end
    shift
    start_x_session "$size" none
    start=$(date +%s.%N)
    SDL_AUDIODRIVER=dummy taskset -c "$CORES" "$QUORIN" --quiet --voice "$SOURCE/examples/voice.wav" --frames 330 "$@" \
        2>/dev/null &
    pid=$!
    sleep 8
    before=$(ticks "$pid")
    sleep 8
    after=$(ticks "$pid")
    rss=$(awk '/^VmRSS/ { print int($2 / 1024) }' "/proc/$pid/status")
    wait_for_exit "$pid" 120
    end=$(date +%s.%N)
    stop_x_session
    awk -v t=$((after - before)) -v hz="$HZ" -v rss="$rss" -v a="$start" -v b="$end" \
        'BEGIN { printf "%.1f %% of one core, %d MB resident, %.1f frames a second", 100 * t / hz / 8, rss, 330 / (b - a) }'
}

# Seconds of wall time of a headless run.
headless_seconds() {
    local start end
    start=$(date +%s.%N)
    taskset -c "$CORES" "$QUORIN" --headless --threads 1 --voice "$SOURCE/examples/voice.wav" "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

# The status page open in headless Chromium (whose own time is not counted)
# while the program runs; it asks for the figures and the picture every
# second, as a technician's browser does.
STATUS_PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
open_page() {
    local sandbox=()
    [ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
    sleep 3
    timeout $((SECONDS_TO_MEASURE + 10)) chromium --headless --disable-gpu --no-first-run --disable-background-networking \
        --disable-component-update --disable-sync --disable-quic --user-data-dir="$WORK/browser" "${sandbox[@]}" \
        "http://127.0.0.1:$STATUS_PORT/" >/dev/null 2>&1 || true
}

start_x_session
echo "at rest in the window, openbox: $(idle_percent) % of one core"
echo "at rest in the window, openbox, --status without a page: $(idle_percent --status "$STATUS_PORT") % of one core"
open_page &
PAGE_PID=$!
echo "at rest in the window, openbox, --status with the page open: $(idle_percent --status "$STATUS_PORT") % of one core"
wait "$PAGE_PID"
kill "$WM_PID" 2>/dev/null
wait "$WM_PID" 2>/dev/null || true
WM_PID=
echo "at rest in the window, no window manager: $(idle_percent) % of one core"
stop_x_session

echo "full tree, 640 x 480 window: $(full_tree 1280x800 --windowed)"
echo "full tree, full screen 1920 x 1080: $(full_tree 1920x1080)"
echo "full tree, full screen 3840 x 2160: $(full_tree 3840x2160)"

echo "headless, no pictures: $("$SOURCE/tools/headless-speed.sh" "$(dirname "$QUORIN")" 5 "$CORES")"
DUMPED=300
without=$(headless_seconds --frames $DUMPED)
with=$(headless_seconds --frames $DUMPED --dump "$WORK/dump")
echo "--dump: $(awk -v a="$without" -v b="$with" -v f=$DUMPED 'BEGIN { printf "%.2f", 1000 * (b - a) / f }') ms of wall time per frame ($DUMPED frames, $with s against $without s)"
