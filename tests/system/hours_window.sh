#!/usr/bin/env bash
# Opening hours with a real window, a real sound server and a wall clock
# that faketime runs ten times fast (the frame clock stays real): while the
# piece is closed the sound server has no capture stream of ours (the
# microphone is shut, not merely ignored) and no playback stream (the
# speakers rest), and both come back at the opening;
# the monitor is put to sleep through the X server's DPMS where the server
# has the extension, and where it has not (Xvfb) one log line says so.
set -u
. "$2/tests/system/lib/scratch.sh"
. "$SOURCE/tests/system/lib/xsession.sh"
. "$SOURCE/tests/system/lib/pulse.sh"
export TZ=UTC
# libfaketime is preloaded; the sanitizers' runtime then is not the first
# library, which it accepts when asked to.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0"
feeder=""
on_exit 'kill $feeder 2>/dev/null'
on_exit stop_x_session
on_exit stop_pulse_server
start_pulse_server || exit 1
start_x_session 1024x768 none || exit 1
# A quiet room: the microphone delivers silence, so nobody visits.
python3 "$SOURCE/tests/system/lib/tone_feeder.py" "$PULSE_FIFO" 0 &
feeder=$!

capture_streams() { pactl list short source-outputs 2>/dev/null | wc -l; }
playback_streams() { pactl list short sink-inputs 2>/dev/null | wc -l; }
# wait_for_streams COUNT SECONDS: both the capture and the playback streams.
wait_for_streams() {
    for _ in $(seq $(($2 * 10))); do
        [ "$(capture_streams)" -eq "$1" ] && [ "$(playback_streams)" -eq "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# Open from 18:00 to 18:01, from 18:02 to 18:03 and from 18:04. At ten
# times the pace, the title (2.5 s) ends at 18:01:15, the closing follows at
# once, the opening comes some 4.5 s later, and the second closing and
# opening 6 s after each of those.
# libfaketime is preloaded directly (not through the faketime wrapper, which
# runs the program as its child), so that $! is the program itself.
faketime_lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -n1)
[ -n "$faketime_lib" ] || { echo "libfaketime is not installed"; exit 1; }
LD_PRELOAD=$faketime_lib FAKETIME='@2026-12-18 18:00:50 x10' FAKETIME_DONT_FAKE_MONOTONIC=1 "$QUORIN" --windowed \
    --hours "18:00-18:01, 18:02-18:03, 18:04-19:00" --frames 360 2>log.txt &
pid=$!
streams_listed() { pactl list short source-outputs; pactl list short sink-inputs; }
wait_for_line log.txt "quorin: open \(closes 18:01\)" 10 || fail "the start inside the hours is not told: $(cat log.txt)"
wait_for_streams 1 10 || fail "not one capture and one playback stream while open: $(streams_listed)"
monitor_off() {
    for _ in $(seq 50); do
        xset q | grep -q "Monitor is Off" && return 0
        sleep 0.1
    done
    return 1
}
for step in "18:02 18:03" "18:04 19:00"; do
    set -- $step
    wait_for_line log.txt "quorin: closed \(opens fri $1\)" 20 || fail "the piece did not close: $(cat log.txt)"
    wait_for_streams 0 3 || fail "streams stay while closed: $(streams_listed)"
    wait_for_line log.txt "quorin: screen: " 10 || fail "nothing is told of the monitor: $(cat log.txt)"
    if xset q | grep -q "Server does not have the DPMS Extension"; then
        dpms_missing=true
        grep -q "quorin: screen: the X server has no power saving (DPMS), so the monitor stays on$" log.txt ||
            fail "the missing DPMS is not told: $(grep screen: log.txt)"
    else
        dpms_missing=false
        monitor_off || fail "the monitor is not asleep while closed: $(xset q | tail -n3)"
    fi
    wait_for_line log.txt "quorin: open \(closes $2\)" 20 || fail "the piece did not open at $1: $(cat log.txt)"
    wait_for_streams 1 5 || fail "the streams are not back after the opening at $1: $(streams_listed)"
done
if ! wait_for_exit "$pid" 60; then
    kill "$pid"
    fail "the run did not end"
else
    [ "$EXIT_STATUS" -eq 0 ] || fail "the run ended with status $EXIT_STATUS: $(tail -n3 log.txt)"
fi
if ${dpms_missing:-false}; then
    [ "$(grep -c "quorin: screen: " log.txt)" -eq 1 ] ||
        fail "the missing DPMS is told more than once in two closings: $(grep screen: log.txt)"
else
    grep -q "quorin: screen: the monitor is awake" log.txt || fail "the monitor was not woken: $(grep screen: log.txt)"
fi
exit $failures
