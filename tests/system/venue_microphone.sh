#!/usr/bin/env bash
# Setting up the microphone: --mic-check on a private sound server shows
# each block's peak against the level that starts a tree and marks the
# blocks that pass it, until Ctrl-C; a piece that hears a voice too soft to
# start a tree says so in its log.
set -u
. "$2/tests/system/lib/scratch.sh"
. "$SOURCE/tests/system/lib/pulse.sh"
FEEDER=$SOURCE/tests/system/lib/tone_feeder.py
feeder="" meter=""
on_exit stop_pulse_server
on_exit '[ -n "$meter" ] && kill "$meter" 2>/dev/null'
on_exit '[ -n "$feeder" ] && kill "$feeder" 2>/dev/null'

start_pulse_server || exit 1
# A voice at -22 dBFS (peak 2500), then one at -12 dBFS (peak 8000).
python3 "$FEEDER" "$PULSE_FIFO" 440 2500 &
feeder=$!
"$QUORIN" --mic-check >meter.txt 2>err.txt &
meter=$!
sleep 2
kill "$feeder"
python3 "$FEEDER" "$PULSE_FIFO" 440 8000 &
feeder=$!
sleep 2
kill -INT "$meter"
wait "$meter"
status=$?
meter=""
[ "$status" -eq 0 ] || fail "Ctrl-C ended the meter with status $status: $(cat err.txt)"
grep -q "a voice must pass -18 dBFS (the | mark) to start a tree" meter.txt || fail "no legend: $(head -n2 meter.txt)"
grep -Eq '^ *-22\.[0-9] dBFS \[#{38} +\| +\]$' meter.txt || fail "no unmarked block at -22 dBFS: $(head -n5 meter.txt)"
grep -Eq '^ *-12\.[0-9] dBFS \[#+\|#+ +\] starts a tree$' meter.txt || fail "no marked block at -12 dBFS: $(tail -n5 meter.txt)"
grep -q -- "-22\.[0-9] dBFS.*starts a tree" meter.txt && fail "a -22 dBFS block is marked as starting a tree"
tail -n1 meter.txt | grep -Eq '^[0-9]+ blocks heard, the loudest at -12\.[0-9] dBFS; [0-9]+ of them would start a tree$' ||
    fail "no summary at the end: $(tail -n1 meter.txt)"
grep -Evq "^$STAMP quorin: " err.txt && fail "an unstamped line: $(cat err.txt)"
"$QUORIN" --mic-check --microphone no-such-device >meter.txt 2>err.txt
[ $? -eq 1 ] || fail "a missing microphone did not end the meter with status 1"
grep -q "mic-check: no microphone: .*no-such-device" err.txt || fail "the missing microphone is not named: $(cat err.txt)"

# The piece: a voice at -22 dBFS is heard and does not start a tree; the log says why, once.
python3 - <<'PY'
import math, struct, wave
with wave.open("soft.wav", "wb") as out:
    out.setnchannels(1); out.setsampwidth(2); out.setframerate(16000)
    out.writeframes(b"".join(struct.pack("<h", int(2500 * math.sin(2 * math.pi * 440 * i / 16000))) for i in range(16000 * 3)))
PY
"$QUORIN" --headless --verbose --frames 200 --voice soft.wav 2>run.txt || fail "the run ended with $?"
[ "$(grep -c "quorin: heard sound up to -22 dBFS; a voice must pass -18 dBFS to start a tree$" run.txt)" -eq 1 ] ||
    fail "the soft voice is not told once: $(cat run.txt)"
grep -q "listening started" run.txt && fail "a -22 dBFS voice started a tree"
exit $failures
