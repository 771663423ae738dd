#!/usr/bin/env bash
# SIGTERM, SIGINT, SIGHUP (the terminal or the session went away) and
# SIGQUIT end a run as a closed window does: status 0, and every output
# asked for finished: the video plays to its end, the sound file's header
# counts all its samples, the contact sheet is written. Headless, and in a
# window under Xvfb, where SDL takes the first two itself. A signal ignored
# by whoever started the program (nohup) stays ignored. (A shell starts
# background commands with SIGINT and SIGQUIT ignored: env gives them back.)
set -u
. "$2/tests/system/lib/scratch.sh"
. "$SOURCE/tests/system/lib/xsession.sh"
. "$SOURCE/tests/system/lib/video.sh"
on_exit stop_x_session

# The sizes in a WAV file's header (RIFF and data) against the file's own.
wav_complete() {
    local size riff data
    size=$(stat -c %s "$1")
    riff=$(od -An -tu4 -j 4 -N4 "$1" | tr -d ' ')
    data=$(od -An -tu4 -j 40 -N4 "$1" | tr -d ' ')
    [ "$riff" -eq $((size - 8)) ] && [ "$data" -eq $((size - 44)) ] && [ "$data" -gt 0 ]
}

# check_outputs SIGNAL WHAT: the outputs of the WHAT run that SIGNAL ended.
check_outputs() {
    local signal=$1 what=$2
    [ "${EXIT_STATUS:-1}" -eq 0 ] || fail "SIG$signal ended the $what run with status ${EXIT_STATUS:-none}: $(cat err.txt)"
    decodes_cleanly "$signal.mp4" || fail "the $what video ended by SIG$signal does not play"
    [ "$(video_frames "$signal.mp4")" -gt 0 ] || fail "the $what video ended by SIG$signal has no frames"
    wav_complete "$signal.wav" || fail "the $what sound file ended by SIG$signal has a header behind its data"
}

for signal in TERM INT HUP QUIT; do
    env --default-signal=INT,QUIT "$QUORIN" --headless --voice "$SOURCE/examples/voice.wav" --record "$signal.mp4" \
        --audio-out "$signal.wav" --sheet "$signal.png" 2>err.txt &
    pid=$!
    for _ in $(seq 1 100); do
        [ "$(stat -c %s "$signal.mp4" 2>/dev/null || echo 0)" -gt 100000 ] && break
        sleep 0.05
    done
    kill -"$signal" "$pid"
    wait_for_exit "$pid" 30 || { fail "SIG$signal did not end the headless run"; kill -KILL "$pid"; continue; }
    check_outputs "$signal" headless
    identify "$signal.png" >/dev/null 2>&1 || fail "no contact sheet after SIG$signal"
done

env --ignore-signal=HUP "$QUORIN" --headless --record ignored.mp4 2>err.txt &
pid=$!
sleep 1
kill -HUP "$pid"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "SIGHUP ended a run started with it ignored"
kill -TERM "$pid"
wait_for_exit "$pid" 30 || { fail "SIGTERM did not end the run that ignores SIGHUP"; kill -KILL "$pid"; }

start_x_session 1280x800 none || { echo "FAIL: no X session"; exit 1; }
for signal in HUP QUIT; do
    # The GL driver is unloaded before the leak check, so its allocations
    # can be neither named nor suppressed; the headless runs check leaks.
    ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" SDL_AUDIODRIVER=dummy env --default-signal=QUIT "$QUORIN" --windowed \
        --record "$signal.mp4" --audio-out "$signal.wav" 2>err.txt &
    pid=$!
    wait_for_window Quorin 60 >/dev/null || fail "no window for the run to end by SIG$signal"
    sleep 1
    kill -"$signal" "$pid"
    wait_for_exit "$pid" 30 || { fail "SIG$signal did not end the windowed run"; kill -KILL "$pid"; continue; }
    check_outputs "$signal" windowed
done
[ "$failures" -eq 0 ] && echo "exit_signals: passed"
exit $failures
