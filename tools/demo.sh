#!/usr/bin/env bash
# Runs the piece. With a display and a microphone: the installation itself,
# full screen, in the checkout. Without them: a bounded headless preview in
# which the demo voice visits the tree a few times, written to out/demo/:
# every frame, a contact sheet, the voice memory file, the sound played and
# a video of it all.
# The preview runs in a scratch copy of data/, so the checkout stays clean.
#
# usage: tools/demo.sh [BUILD_DIR]
#   QUORIN_DEMO_CYCLES  visitor cycles of the preview (default 3)
#   QUORIN_DEMO_OUT     where the preview is written (default out/demo)
set -eu
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$SOURCE/build/release}" && pwd)

has_microphone() {
    if command -v pactl >/dev/null 2>&1 && pactl get-default-source >/dev/null 2>&1; then
        return 0
    fi
    compgen -G "/dev/snd/pcmC*D*c" >/dev/null
}

if [ -n "${DISPLAY:-}" ] && has_microphone; then
    cd "$SOURCE"
    exec "$BUILD/quorin"
fi

CYCLES=${QUORIN_DEMO_CYCLES:-3}
OUT=${QUORIN_DEMO_OUT:-$SOURCE/out/demo}
# The voice comes 3 s after the start, when the title has gone, and again
# every 18 s: a visitor cycle takes up to about 16 s, so each visit finds the
# tree waiting. Frames come every 51 ms.
REPEAT=18
FRAMES=$(( (3 + CYCLES * REPEAT) * 1000 / 51 ))

rm -rf "$OUT"
mkdir -p "$OUT/frames"
cp -r "$SOURCE/data" "$OUT/data"
cd "$OUT"
"$BUILD/quorin" --headless --frames "$FRAMES" \
    --voice "$SOURCE/examples/voice.wav" --voice-start 3 --voice-repeat "$REPEAT" \
    --dump "$OUT/frames" --sheet "$OUT/sheet.png" --audio-out "$OUT/played.wav" --record "$OUT/quorin.mp4"

echo "Headless preview: $CYCLES visitor cycles of the demo voice, $FRAMES frames."
echo "  frames:        $OUT/frames/"
echo "  contact sheet: $OUT/sheet.png"
echo "  voice memory:  $OUT/data/memory.wav"
echo "  sound played:  $OUT/played.wav"
echo "  video:         $OUT/quorin.mp4"
