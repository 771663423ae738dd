#!/bin/bash
# The real capture path in the program: with a private PulseAudio server
# whose pipe source never delivers, the program with a window still opens
# the microphone and ends, under a time limit. (The layer's own capture
# tests, PulseCaptureTest, start servers of their own in the unit tests.)
set -euo pipefail
. "$2/tests/system/lib/scratch.sh"
. "$SOURCE/tests/system/lib/xsession.sh"
. "$SOURCE/tests/system/lib/pulse.sh"
on_exit stop_x_session
on_exit stop_pulse_server
start_pulse_server
start_x_session
status=0
# This step is about the ending. Presenting frames makes Mesa's llvmpipe
# register JIT code that LeakSanitizer reports at exit (it is not ours and
# happens with any sound driver), so leak checking is off for this one run.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    timeout 60 "$QUORIN" --windowed --frames 40 2>err.txt || status=$?
if [ "$status" -ne 0 ]; then
    echo "the program on a silent microphone ended with status $status:"
    cat err.txt
    exit 1
fi
if grep -q "no microphone" err.txt; then
    echo "the microphone of the sound server did not open:"
    cat err.txt
    exit 1
fi
echo "sound_pulse_capture: passed"
