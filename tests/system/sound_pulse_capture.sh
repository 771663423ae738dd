#!/bin/bash
# The real capture path in the program: with a private PulseAudio server
# whose pipe source never delivers, the program with a window still opens
# the microphone and ends, under a time limit. (The layer's own capture
# tests, PulseCaptureTest, start servers of their own in the unit tests.)
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
. "$source_dir/tests/system/lib/xsession.sh"
. "$source_dir/tests/system/lib/pulse.sh"

work=$(mktemp -d)
cleanup() {
    stop_x_session
    stop_pulse_server
    rm -rf "$work"
}
trap cleanup EXIT
start_pulse_server
start_x_session
cp -r "$source_dir/data" "$work/"
status=0
# This step is about the ending. Presenting frames makes Mesa's llvmpipe
# register JIT code that LeakSanitizer reports at exit (it is not ours and
# happens with any sound driver), so leak checking is off for this one run.
(cd "$work" && ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    timeout 60 "$build/quorin" --windowed --frames 40 2>"$work/err.txt") || status=$?
if [ "$status" -ne 0 ]; then
    echo "the program on a silent microphone ended with status $status:"
    cat "$work/err.txt"
    exit 1
fi
if grep -q "no microphone" "$work/err.txt"; then
    echo "the microphone of the sound server did not open:"
    cat "$work/err.txt"
    exit 1
fi
echo "sound_pulse_capture: passed"
