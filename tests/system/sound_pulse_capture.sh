#!/bin/bash
# The real capture path: a private PulseAudio server with a pipe source, read
# through the layer with SDL's pulseaudio driver. One run checks the tone
# that arrives; another lets the source stall and checks that shutdown, SDL's
# included, comes back. Each runs in a process of its own, under a time limit.
set -euo pipefail
build=$1

command -v pulseaudio >/dev/null || { echo "pulseaudio is not installed"; exit 1; }

work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
cleanup() {
    pulseaudio --kill 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

cat > "$work/pa.conf" <<CONF
load-module module-native-protocol-unix
load-module module-null-sink sink_name=out
load-module module-pipe-source source_name=mic file=$XDG_RUNTIME_DIR/mic.fifo format=s16le rate=48000 channels=1
set-default-source mic
set-default-sink out
CONF
pulseaudio -n -F "$work/pa.conf" --exit-idle-time=-1 --daemonize=yes --log-target=file:"$work/pa.log"
for _ in $(seq 50); do
    [ -S "$XDG_RUNTIME_DIR/pulse/native" ] && [ -p "$XDG_RUNTIME_DIR/mic.fifo" ] && break
    sleep 0.1
done
[ -p "$XDG_RUNTIME_DIR/mic.fifo" ] || { echo "the sound server did not start:"; cat "$work/pa.log"; exit 1; }

export SDL_AUDIODRIVER=pulseaudio
export QUORIN_PULSE_FIFO=$XDG_RUNTIME_DIR/mic.fifo
for test in AToneFedToTheServerArrivesAt160000SamplesPerSecond AStalledSourceDoesNotHangTheShutdown; do
    status=0
    timeout 60 "$build/tests/quorin-tests" --gtest_filter="PulseCaptureTest.$test" || status=$?
    if [ "$status" -ne 0 ]; then
        [ "$status" -eq 124 ] && echo "$test: the process did not end"
        echo "$test failed (status $status); server log:"
        cat "$work/pa.log"
        exit 1
    fi
done
echo "sound_pulse_capture: passed"
