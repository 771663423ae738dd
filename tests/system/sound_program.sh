#!/usr/bin/env bash
# The sound as the program uses it: the headless microphone and the played
# sound written to a file on the clock in use; an unreadable voice file as
# a command-line error; a missing sound output device as a start-up failure
# naming it, in one line.
set -u
. "$2/tests/system/lib/scratch.sh"
. "$SOURCE/tests/system/lib/xsession.sh"
on_exit stop_x_session

u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }

# Sixty frames of 51 ms: the sound file covers the run at 48 frames of 4
# bytes per millisecond, from clock 0 to the end.
"$QUORIN" --headless --frames 60 --voice "$SOURCE/examples/voice.wav" --audio-out out.wav 2>err.txt ||
    fail "a headless run with a voice ended with status $?: $(cat err.txt)"
if [ -f out.wav ]; then
    [ "$(u32 out.wav 24)" = 48000 ] || fail "the sound file is not at 48000 Hz"
    data=$(u32 out.wav 40)
    size=$(stat -c %s out.wav)
    [ $((size - 44)) -eq "$data" ] || fail "the data size $data does not match the file ($size bytes)"
    [ $((data % 192)) -eq 0 ] || fail "the sound file holds no whole number of milliseconds ($data bytes)"
    ms=$((data / 192))
    { [ "$ms" -ge 3060 ] && [ "$ms" -le 3200 ]; } || fail "the sound file lasts $ms ms for 60 frames"
else
    fail "no sound file written"
fi

printf 'RIFF' > broken.wav
"$QUORIN" --headless --voice broken.wav >out.txt 2>err.txt
status=$?
[ "$status" -eq 2 ] || fail "an unreadable voice file ended with $status, not 2"
grep -q "broken.wav" err.txt || fail "the error does not name the voice file: $(head -n1 err.txt)"

if start_x_session; then
    # A start-up that fails after the window has its renderer unloads the
    # OpenGL driver before the sanitizer build's leak check, which then cannot
    # tell the driver's own one-time allocation from ours; the other windowed
    # tests check for leaks.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    SDL_AUDIODRIVER=no-such-driver "$QUORIN" --windowed --frames 5 >out.txt 2>err.txt
    status=$?
    [ "$status" -eq 1 ] || fail "no sound output device ended with $status, not 1"
    tail -n1 err.txt | grep -q " quorin: error: start-up failed: starting the music player: no sound output device" ||
        fail "the last line does not name the sound output: $(tail -n1 err.txt)"
    # Through ALSA without a sound card: one line, and none of ALSA's own.
    SDL_AUDIODRIVER=alsa "$QUORIN" --windowed --frames 5 >out.txt 2>err.txt
    status=$?
    if [ "$status" -eq 1 ]; then
        ! grep -q "ALSA lib" err.txt || fail "ALSA's messages reach standard error: $(head -n1 err.txt)"
        # The operator's log and the failure line, each time-stamped.
        [ "$(grep -Evc '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:.]+ quorin: ' err.txt)" -eq 0 ] ||
            fail "a line not from the log: $(cat err.txt)"
    elif [ "$status" -ne 0 ]; then
        fail "a run through ALSA ended with $status"
    fi
else
    fail "no X session"
fi
exit $failures
