#!/usr/bin/env bash
# The operator's log: one time-stamped line per event, never one per frame.
# A headless run with the demo voice, asked to log, tells one visitor from
# listening to the cycle's end with the voice's length; the same run not
# asked to log writes nothing; a run in a window tells the version, the
# renderer's threads, the display and its mode, and why it ended.
set -u
. "$2/tests/system/lib/scratch.sh"
. "$SOURCE/tests/system/lib/xsession.sh"
on_exit stop_x_session
stamp='^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} quorin: '

# 600 frames: the title, one visitor's whole cycle and the wait after it.
"$QUORIN" --headless --verbose --frames 600 --voice "$SOURCE/examples/voice.wav" 2>log.txt ||
    fail "the logged run ended with status $?"
grep -Evq "$stamp" log.txt && fail "a line without the time stamp: $(grep -Ev "$stamp" log.txt | head -n1)"
[ "$(wc -l <log.txt)" -le 8 ] || fail "$(wc -l <log.txt) lines for 600 frames: $(head -n12 log.txt)"
grep -Eq "${stamp}version [0-9.]+ starting, [0-9]+ renderer threads$" log.txt || fail "no version line: $(head -n1 log.txt)"
[ "$(grep -c 'visitor: listening started' log.txt)" -eq 1 ] || fail "not one visitor started listening: $(cat log.txt)"
[ "$(grep -c 'visitor: cycle over' log.txt)" -eq 1 ] || fail "not one visitor's cycle ended: $(cat log.txt)"
# The demo voice keeps the tree listening for its longest: 64 blocks.
grep -Eq "visitor: heard 64 blocks \(3200 ms\); the tree grows to [1-9][0-9]* nodes$" log.txt ||
    fail "the visitor's length is not told: $(cat log.txt)"
grep -q "600 frames drawn, as --frames asked" log.txt || fail "the reason for the end is not told: $(tail -n2 log.txt)"
tail -n1 log.txt | grep -q "ended: the window closed (status 0)" || fail "the last line is not the end: $(tail -n1 log.txt)"

"$QUORIN" --headless --frames 600 --voice "$SOURCE/examples/voice.wav" 2>quiet.txt || fail "the run ended with status $?"
[ -s quiet.txt ] && fail "a headless run not asked to log wrote: $(head -n2 quiet.txt)"

start_x_session 1280x720 none || exit 1
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" SDL_AUDIODRIVER=dummy "$QUORIN" --windowed --frames 40 --threads 3 \
    2>window.txt || fail "the windowed run ended with status $?"
grep -Eq "${stamp}version [0-9.]+ starting, 3 renderer threads$" window.txt || fail "no version line: $(cat window.txt)"
grep -Eq "${stamp}display \"$DISPLAY\", monitor 0 \(.*\): 1280x720" window.txt || fail "no display line: $(cat window.txt)"
tail -n1 window.txt | grep -Eq "${stamp}ended: the window closed \(status 0\)$" || fail "no end line: $(cat window.txt)"
stop_x_session
exit $failures
