#!/usr/bin/env bash
# The real window under Xvfb: once the dumped frames show the interaction has
# begun, Escape (through the window system) starts the finish, and the
# program ends with status 0 exactly 97 frames after the frame that saw it.
set -u
. "$2/tests/system/lib/scratch.sh"
. "$SOURCE/tests/system/lib/xsession.sh"
on_exit stop_x_session

start_x_session || exit 1
mkdir frames

# Under the sanitizers, the window system's GL driver is unloaded before the
# leak check runs, so its own allocations can be neither named nor
# suppressed; the program's leaks are checked by the headless runs.
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" SDL_AUDIODRIVER=dummy "$BUILD/quorin" --windowed --dump frames 2>stderr.txt &
PID=$!
if ! wait_for_window Quorin 60 >/dev/null; then
    echo "no window titled Quorin appeared"; cat stderr.txt; kill "$PID"; exit 1
fi
for _ in $(seq 1 1200); do
    [ -e frames/frame-000060.png ] && break
    sleep 0.1
done
[ -e frames/frame-000060.png ] || { echo "the interaction did not begin"; kill "$PID"; exit 1; }
if [ -n "${SCENE_SCREENSHOT:-}" ]; then
    import -window root "$SCENE_SCREENSHOT"
fi
# The window is looked up again now: SDL may have replaced the first one it
# made while setting up its renderer.
ID=$(wait_for_window Quorin 10) || { echo "the window went away"; kill "$PID"; exit 1; }
xdotool key --window "$ID" Escape
if ! wait_for_exit "$PID" 120; then
    echo "quorin did not end after Escape"; kill -9 "$PID"; exit 1
fi
[ "$EXIT_STATUS" -eq 0 ] || { echo "quorin ended with status $EXIT_STATUS"; cat stderr.txt; exit 1; }

# The last frame is the 97th finishing frame. The frame that saw the key is
# the last one without a veil; the finish's second frame (count 1) is the
# first with one.
last=$(ls frames | sed -n 's/^frame-0*\([0-9][0-9]*\)\.png$/\1/p' | sort -n | tail -n1)
veil() { convert "frames/$(printf 'frame-%06d.png' "$1")" -format '%[fx:int(255*p{0,0}.r+0.5)]' info:; }
first_veiled=""
for n in $(seq 60 "$last"); do
    if [ "$(veil "$n")" -gt 0 ]; then first_veiled=$n; break; fi
done
[ -n "$first_veiled" ] || { echo "no finishing veil in the dumped frames"; exit 1; }
saw_key=$((first_veiled - 2))
if [ "$last" -ne $((saw_key + 97)) ]; then
    echo "the key was seen in frame $saw_key but the last frame is $last (expected $((saw_key + 97)))"; exit 1
fi
echo "Escape seen in frame $saw_key, last frame $last, status 0"
