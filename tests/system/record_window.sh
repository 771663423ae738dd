#!/usr/bin/env bash
# A video of a windowed run under Xvfb, on the real clock: the frames shown
# in the window, each as long as it was on screen, and the sound that went
# to the speakers (SDL's dummy device here) with the replay of the voice
# where --audio-out has it; SIGTERM finishes the file. Prints the frames'
# pace for the record.
set -u
. "$2/tests/system/lib/scratch.sh"
. "$SOURCE/tests/system/lib/xsession.sh"
. "$SOURCE/tests/system/lib/video.sh"
on_exit stop_x_session

start_x_session || { echo "FAIL: no X session"; exit 1; }
# The voice comes as the title goes; its first replay is under 6 s in. Under
# the sanitizers the GL driver is unloaded before the leak check, so its
# allocations can be neither named nor suppressed: the recorder's leaks are
# checked by the headless runs.
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" SDL_AUDIODRIVER=dummy "$QUORIN" --windowed --frames 130 --voice "$SOURCE/examples/voice.wav" --voice-start 2.5 \
    --record run.mp4 --audio-out played.wav 2>err.txt || fail "the windowed run ended with status $?: $(cat err.txt)"

# On the real clock a frame the encoder has no room for is left out (the
# one before it stays longer), so that the window keeps its pace.
frames=$(video_frames run.mp4)
[ "${frames:-0}" -ge 128 ] && [ "$frames" -le 130 ] || fail "the video has ${frames:-no} of the 130 frames"
duration=$(probe run.mp4 v:0 stream=duration)
# Frames begin within a millisecond of their time, so the first may be a
# little later than the last: a few milliseconds short of 130 x 51 ms is on time.
awk -v d="$duration" 'BEGIN { exit !(d >= 130 * 0.051 - 0.005 && d <= 130 * 0.060) }' ||
    fail "130 frames of the window last $duration s"
near "$duration" "$(probe run.mp4 a:0 stream=duration)" 0.03 || fail "the sound does not last as long as the video"
sound_of run.mp4 heard.wav
said=$(same_sound heard.wav played.wav 0 400) || fail "the video's sound is not the sound played: $said"
echo "sound: $said"
ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 run.mp4 | sort -n |
    awk 'NR > 1 { d = ($1 - last) * 1000; n++; sum += d; if (d > max) max = d; if (d < min || n == 1) min = d }
         { last = $1 }
         END { printf "frame intervals: %d, mean %.1f ms, min %.0f ms, max %.0f ms\n", n, sum / n, min, max }'

# SIGTERM to a windowed run closes the window as a close request does, and
# the video is finished on the way out.
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" SDL_AUDIODRIVER=dummy "$QUORIN" --windowed --record ended.mp4 \
    2>err.txt &
pid=$!
wait_for_window Quorin 60 >/dev/null || fail "no window for the recording ended by SIGTERM"
sleep 1
kill -TERM "$pid"
wait_for_exit "$pid" 30 || fail "the windowed run did not end on SIGTERM"
[ "${EXIT_STATUS:-1}" -eq 0 ] || fail "SIGTERM ended the windowed run with status ${EXIT_STATUS:-none}: $(cat err.txt)"
decodes_cleanly ended.mp4 || fail "the windowed video ended by SIGTERM does not play"
[ "$(video_frames ended.mp4)" -gt 0 ] || fail "the windowed video ended by SIGTERM has no frames"
exit $failures
