#!/usr/bin/env bash
# The sound devices of a venue, with a private PulseAudio server and a real
# window: a microphone or speakers named that do not exist (or a name that
# fits two) fail start-up with status 1 and a line naming them; then, while
# the piece runs, the microphone's source is removed and brought back, stops
# delivering and delivers again, the speakers go and come back, and the
# sound server is killed and restarted. The piece runs on through all of it,
# logs each change once, and has both devices again at the end.
set -u
. "$2/tests/system/lib/scratch.sh"
. "$SOURCE/tests/system/lib/xsession.sh"
. "$SOURCE/tests/system/lib/pulse.sh"
feeders=()
stop_processes() {
    [ -n "${program:-}" ] && kill "$program" 2>/dev/null
    for pid in "${feeders[@]}"; do kill "$pid" 2>/dev/null; done
}
on_exit stop_processes
on_exit stop_x_session
on_exit stop_pulse_server

start_pulse_server "load-module module-pipe-source source_name=second file=$WORK/second.fifo format=s16le rate=48000 channels=1" ||
    exit 1
start_x_session || exit 1
feed() { python3 "$SOURCE/tests/system/lib/tone_feeder.py" "$1" "$2" & feeders+=($!); }
feed "$PULSE_FIFO" 1000
mic_feeder=${feeders[-1]}
feed "$WORK/second.fifo" 2500

# Start-up with devices that are not there, or a name that fits two.
expect_startup_failure() {
    local expected=$1; shift
    local status=0
    timeout 30 "$QUORIN" --windowed --frames 5 "$@" >/dev/null 2>err.txt || status=$?
    [ "$status" -eq 1 ] || fail "'$*' ended with $status, expected 1"
    tail -n1 err.txt | grep -q " quorin: error: start-up failed: $expected" ||
        { fail "'$*' does not end with a line saying: $expected"; cat err.txt; }
}
expect_startup_failure 'no capture device matches "no such microphone"' --microphone "no such microphone"
expect_startup_failure '"FIFO" matches more than one capture device' --microphone FIFO
expect_startup_failure 'no playback device matches "no such speakers"' --speakers "no such speakers"

# Waits up to 10 s until the log holds `count` lines matching `pattern`.
wait_for() {
    local pattern=$1 count=$2
    for _ in $(seq 100); do
        [ "$(grep -c -- "$pattern" log.txt)" -ge "$count" ] && return 0
        sleep 0.1
    done
    fail "the log never said, $count times: $pattern"
    cat log.txt
    return 1
}
module_of() { pactl list short modules | awk -v arg="$1" 'index($0, arg) { print $1 }'; }

ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    "$QUORIN" --windowed --frames 1500 --microphone mic.fifo --speakers null 2>log.txt &
program=$!
wait_for 'microphone: ".*mic.fifo" opened' 1
wait_for 'speakers: "Null Output" opened' 1

pactl unload-module "$(module_of source_name=mic)"
wait_for 'microphone: ".*mic.fifo" lost' 1
pactl load-module module-pipe-source source_name=mic file="$PULSE_FIFO" format=s16le rate=48000 channels=1 >/dev/null
wait_for 'microphone: ".*mic.fifo" back' 1

kill "$mic_feeder"
wait_for 'microphone: ".*mic.fifo" stopped delivering' 1
feed "$PULSE_FIFO" 1000
wait_for 'microphone: ".*mic.fifo" delivers again' 1

pactl unload-module "$(module_of sink_name=out)"
wait_for 'speakers: "Null Output" lost' 1
pactl load-module module-null-sink sink_name=out >/dev/null
wait_for 'speakers: "Null Output" back' 1

pulseaudio --kill
wait_for 'microphone: ".*mic.fifo" lost' 2
wait_for 'speakers: "Null Output" lost' 2
restart_pulse_server
wait_for 'microphone: ".*mic.fifo" back' 2
wait_for 'speakers: "Null Output" back' 2
sleep 0.5
[ -n "$(pactl list short source-outputs)" ] || fail "the program has no stream from the microphone at the end"
[ -n "$(pactl list short sink-inputs)" ] || fail "the program has no stream to the speakers at the end"

kill -0 "$program" 2>/dev/null || fail "the program did not run on through the changes"
wmctrl -c Quorin
status=0
timeout 20 tail --pid="$program" -f /dev/null || fail "the program did not end when closed"
wait "$program" || status=$?
program=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"

# Each change told once.
for expected in 'microphone: .* opened:1' 'speakers: .* opened:1' 'microphone: .* lost:2' 'microphone: .* back:2' \
    'speakers: .* lost:2' 'speakers: .* back:2' 'stopped delivering:1' 'delivers again:1'; do
    pattern=${expected%:*}
    count=$(grep -c -- "$pattern" log.txt)
    [ "$count" -eq "${expected##*:}" ] || fail "the log says '$pattern' $count times, not ${expected##*:}"
done
grep -qE '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} quorin: microphone: ' log.txt ||
    fail "the microphone's lines are not the log's lines"
[ "$failures" -eq 0 ] && echo "sound_pulse_devices: passed" || cat log.txt
exit $failures
