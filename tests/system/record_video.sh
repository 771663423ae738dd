#!/usr/bin/env bash
# A video of a headless run. 300 frames of the demo voice recorded as MP4:
# H.264 and AAC, 640 x 480, exactly 300 frames in 15.3 s and a sound stream as
# long; frame 200 of the video is the frame --dump wrote as 200 (PSNR at
# least 35 dB, and closer to it than to its neighbours); the sound is what
# --audio-out wrote, from the first frame's time on, with the replays at the
# same times and as loud. WebM and Matroska carry their own codecs, and
# --record-size scales the picture.
set -u
. "$2/tests/system/lib/scratch.sh"
. "$SOURCE/tests/system/lib/video.sh"

"$QUORIN" --headless --frames 300 --voice "$SOURCE/examples/voice.wav" --record run.mp4 --dump frames \
    --audio-out played.wav 2>err.txt || fail "the recorded run ended with status $?: $(cat err.txt)"
[ ! -s err.txt ] || fail "the recorded run said: $(cat err.txt)"

video=$(probe run.mp4 v:0 stream=codec_name,width,height,pix_fmt | tr '\n' ' ')
[ "$video" = "h264 640 480 yuv420p " ] || fail "the video stream is $video"
[ "$(video_frames run.mp4)" = 300 ] || fail "the video has $(video_frames run.mp4) frames, not 300"
duration=$(probe run.mp4 v:0 stream=duration)
near "$duration" 15.3 0.0005 || fail "300 frames of 51 ms last $duration s"
[ "$(probe run.mp4 a:0 stream=codec_name)" = aac ] || fail "the sound is $(probe run.mp4 a:0 stream=codec_name)"
sound=$(probe run.mp4 a:0 stream=duration)
near "$sound" 15.3 0.005 || fail "the sound lasts $sound s"

same=$(psnr run.mp4 200 frames/frame-000200.png)
before=$(psnr run.mp4 200 frames/frame-000199.png)
after=$(psnr run.mp4 200 frames/frame-000201.png)
awk -v p="$same" 'BEGIN { exit !(p >= 35) }' || fail "frame 200 differs from its dump by a PSNR of $same dB"
awk -v p="$same" -v b="$before" -v a="$after" 'BEGIN { exit !(p > b && p > a) }' ||
    fail "frame 200 of the video is closer to a neighbour's dump ($before, $same, $after dB)"

# Frames come once more than 50 ms have passed: the first one at 51 ms of
# the simulated clock, where the video starts.
sound_of run.mp4 heard.wav
said=$(same_sound heard.wav played.wav 0 120) || fail "the video's sound is not the sound played: $said"
case "$said" in "offset 51 ms"*) ;; *) fail "the sound is laid from the wrong time: $said" ;; esac

while read -r name video audio size; do
    "$QUORIN" --headless --frames 40 --record "$name" --record-size "$size" 2>err.txt ||
        fail "recording $name ended with status $?: $(cat err.txt)"
    found="$(probe "$name" v:0 stream=codec_name) $(probe "$name" a:0 stream=codec_name)"
    [ "$found" = "$video $audio" ] || fail "$name holds $found, not $video $audio"
    found=$(probe "$name" v:0 stream=width,height | tr '\n' x)
    [ "$found" = "${size}x" ] || fail "$name is ${found%x}, not $size"
    [ "$(video_frames "$name")" = 40 ] || fail "$name has $(video_frames "$name") frames, not 40"
    decodes_cleanly "$name" || fail "$name does not decode cleanly"
done <<'EOF'
run.webm vp9 opus 320x240
run.mkv h264 aac 800x600
EOF
exit $failures
