#!/usr/bin/env bash
# How a recording ends when it cannot go on: on a disk that fills up (a
# 200 kB tmpfs) and in a folder that is not there, one line names the file,
# the run goes on to its end and exits with status 3, and what was written
# plays (both streams to the same end); a run ended by SIGTERM leaves a
# finished, playable file.
set -u
. "$2/tests/system/lib/scratch.sh"
. "$SOURCE/tests/system/lib/video.sh"

VOICE=$SOURCE/examples/voice.wav
SMALL=$WORK/small
mkdir -p "$SMALL" kept

# Runs the program with a 200 kB tmpfs at $SMALL, in a mount namespace of its
# own (a user namespace too, without root), and keeps what it wrote there.
on_small_disk() {
    local as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(--map-root-user)
    unshare --mount --propagation private "${as_root[@]}" bash -c '
        mount -t tmpfs -o size=200k tmpfs "$1" || exit 99
        small=$1 kept=$2
        shift 2
        "$@"
        status=$?
        cp -r "$small/." "$kept/"
        exit $status' _ "$SMALL" "$WORK/kept" "$@"
}

# The sound file on the big disk shows the run going on to its end.
ran_to_its_end() {
    local data
    data=$(od -An -tu4 -j 40 -N4 "$1" | tr -d ' ')
    [ "$data" -eq $((15300 * 192)) ]
}

# Both streams of FILE end together, within three frames of the piece (the
# sound follows the video into the file a frame or two behind).
ends_together() {
    near "$(probe "$1" v:0 stream=duration)" "$(probe "$1" a:0 stream=duration)" 0.153
}

on_small_disk "$QUORIN" --headless --frames 300 --voice "$VOICE" --record "$SMALL/run.mp4" --audio-out played.wav \
    2>err.txt
status=$?
if [ "$status" -eq 99 ]; then
    fail "no tmpfs could be mounted for the full disk"
else
    [ "$status" -eq 3 ] || fail "a full disk ended the run with status $status, not 3"
    [ "$(wc -l <err.txt)" -eq 1 ] || fail "a full disk said more than one line: $(cat err.txt)"
    grep -q " quorin: error: cannot write $SMALL/run.mp4: No space left on device" err.txt ||
        fail "the line does not name the file and the full disk: $(cat err.txt)"
    ran_to_its_end played.wav || fail "the run stopped with the recording"
    frames=$(video_frames kept/run.mp4)
    { [ "${frames:-0}" -gt 0 ] && [ "$frames" -lt 300 ]; } || fail "the full disk's video has ${frames:-no} frames"
    grep -q "the video ends after $frames frames" err.txt || fail "the line does not say where the video ends"
    decodes_cleanly kept/run.mp4 || fail "the full disk's video does not play"
    ends_together kept/run.mp4 || fail "the full disk's video and sound end apart"
fi

"$QUORIN" --headless --frames 300 --voice "$VOICE" --record no-such-folder/run.mp4 --audio-out played.wav 2>err.txt
status=$?
[ "$status" -eq 3 ] || fail "a missing folder ended the run with status $status, not 3"
[ "$(strip_stamps err.txt)" = "quorin: error: cannot write no-such-folder/run.mp4: No such file or directory" ] ||
    fail "a missing folder said: $(cat err.txt)"
ran_to_its_end played.wav || fail "the run stopped with the recording"

# Until the run is under way, then a polite end.
"$QUORIN" --headless --voice "$VOICE" --record ended.mkv 2>err.txt &
pid=$!
for _ in $(seq 1 100); do
    [ "$(stat -c %s ended.mkv 2>/dev/null || echo 0)" -gt 100000 ] && break
    sleep 0.05
done
kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "SIGTERM ended a recording run with status $status: $(cat err.txt)"
decodes_cleanly ended.mkv || fail "the video ended by SIGTERM does not play"
[ "$(video_frames ended.mkv)" -gt 0 ] || fail "the video ended by SIGTERM has no frames"
[ -n "$(probe ended.mkv "" format=duration | grep -v N/A)" ] || fail "the video ended by SIGTERM has no length"
exit $failures
