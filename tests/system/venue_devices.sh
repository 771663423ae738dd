#!/usr/bin/env bash
# The venue's display and devices: --list-devices names the monitors with
# their modes and the sound devices, one a line; a monitor that does not
# exist fails start-up in one line naming it; and an X server that goes
# away under a running window ends the program with status 1 and a line,
# so that a supervisor can start it again.
set -u
. "$2/tests/system/lib/scratch.sh"
. "$SOURCE/tests/system/lib/xsession.sh"
. "$SOURCE/tests/system/lib/pulse.sh"
on_exit stop_x_session
on_exit stop_pulse_server
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"

start_x_session 1280x720 none || exit 1
start_pulse_server || exit 1

timeout 20 "$QUORIN" --list-devices >list.txt 2>err.txt
status=$?
[ "$status" -eq 0 ] || fail "--list-devices ended with $status: $(tail -n1 err.txt)"
grep -q '^display 0: .*, 1280x720.*; modes: 1280x720' list.txt || fail "the listing does not show the 1280x720 monitor: $(cat list.txt)"
[ "$(grep -c '^display ' list.txt)" -eq 1 ] || fail "the listing shows other than one monitor: $(cat list.txt)"
grep -q '^microphone: .*mic.fifo' list.txt || fail "the listing does not name the pipe source: $(cat list.txt)"
grep -q '^speakers: Null Output' list.txt || fail "the listing does not name the null sink: $(cat list.txt)"
stop_pulse_server

SDL_AUDIODRIVER=dummy timeout 20 "$QUORIN" --display 3 >out.txt 2>err.txt
status=$?
[ "$status" -eq 1 ] || fail "a missing monitor ended with $status, not 1"
tail -n1 err.txt | grep -q ' quorin: error: start-up failed: creating the window: there is no monitor 3 on the display' ||
    fail "the last line does not name the missing monitor: $(tail -n1 err.txt)"

SDL_AUDIODRIVER=dummy "$QUORIN" --windowed 2>err.txt &
PID=$!
if wait_for_window Quorin 60 >/dev/null; then
    sleep 1
    kill "$XVFB_PID"
    if wait_for_exit "$PID" 10; then
        [ "$EXIT_STATUS" -eq 1 ] || fail "the X server's end ended the program with $EXIT_STATUS, not 1"
        tail -n1 err.txt | grep -q "quorin: error: the display \"$DISPLAY\" went away" ||
            fail "the last line does not say the display went away: $(tail -n1 err.txt)"
    else
        fail "the program still runs 10 s after the X server ended"
        kill -9 "$PID"
    fi
else
    fail "no window titled Quorin appeared: $(tail -n1 err.txt)"
    kill "$PID"
fi
stop_x_session
exit $failures
