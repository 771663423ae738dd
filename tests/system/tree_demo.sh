#!/usr/bin/env bash
# The demo without a display: one visitor cycle of the demo voice writes its
# frames, a contact sheet, the voice memory file, the sound played and a
# video, outside the checkout; the same run again, with one renderer thread,
# gives the same frames, memory file and sound, byte for byte.
set -u
source "$(dirname "$0")/lib/scratch.sh"

env -u DISPLAY QUORIN_DEMO_CYCLES=1 QUORIN_DEMO_OUT="$WORK/demo" "$SOURCE/tools/demo.sh" "$BUILD" >"$WORK/said.txt" 2>&1 ||
    fail "the demo ended with status $?"
for made in frames sheet.png data/memory.wav played.wav quorin.mp4; do
    [ -s "$WORK/demo/$made" ] || fail "the demo wrote no $made"
    grep -q "$WORK/demo/$made" "$WORK/said.txt" || fail "the demo does not say where $made is"
done
[ ! -e "$SOURCE/data/memory.wav" ] || fail "the demo wrote data/memory.wav into the checkout"

# 46 bytes of header and whole blocks of 16000 bytes, some 60 of them.
size=$(stat -c %s "$WORK/demo/data/memory.wav")
blocks=$(( (size - 46) / 16000 ))
[ $(( (size - 46) % 16000 )) -eq 0 ] && [ "$blocks" -ge 50 ] && [ "$blocks" -le 67 ] ||
    fail "the voice memory file has $size bytes"

frames=$(ls "$WORK/demo/frames" | wc -l)
mkdir -p "$WORK/again/frames"
cp -r "$SOURCE/data" "$WORK/again/data"
(cd "$WORK/again" && "$BUILD/quorin" --headless --frames "$frames" --threads 1 \
    --voice "$SOURCE/examples/voice.wav" --voice-start 3 --voice-repeat 18 \
    --dump "$WORK/again/frames" --audio-out "$WORK/again/played.wav" 2>/dev/null) || fail "the second run failed"
diff -rq "$WORK/demo/frames" "$WORK/again/frames" >/dev/null || fail "the frames differ between the runs"
cmp -s "$WORK/demo/data/memory.wav" "$WORK/again/data/memory.wav" || fail "the voice memory files differ"
cmp -s "$WORK/demo/played.wav" "$WORK/again/played.wav" || fail "the sound played differs"
exit $failures
