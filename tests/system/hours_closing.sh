#!/usr/bin/env bash
# Opening hours on the real program, with the wall clock set by faketime and
# a voice heard every 20 s: the piece closes at the end of a range only after
# the visitor's cycle under way, fades to black and draws nothing while
# closed, hears no voice and plays no sound then, and opens with the title
# sequence, as at start-up. A start outside the hours starts black and says
# when it opens; a voice then leaves nothing; a bad spec is a bad command
# line.
set -u
. "$2/tests/system/lib/scratch.sh"
export TZ=UTC
# faketime preloads its library; the sanitizers' runtime then is not the
# first library, which it accepts when asked to.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

stamp_seconds() { # "2026-12-18 18:00:08.823 quorin: ..." -> seconds since 17:59:50
    awk '{ split($2, t, ":"); printf "%.3f\n", (t[1] - 17) * 3600 + (t[2] - 59) * 60 + t[3] - 50 }'
}
max_of() { identify -format "%[max]" "$1"; }
mean_of() { identify -format "%[fx:mean]" "$1"; }

# The run starts at 17:59:50, the visitor speaks at 17:59:53, the range ends
# at 18:00 and the next begins at 18:01.
faketime -f '@2026-12-18 17:59:50' "$QUORIN" --headless --verbose --voice "$SOURCE/examples/voice.wav" \
    --voice-repeat 20 --hours "17:00-18:00, 18:01-19:00" --frames 1000 --dump dump --audio-out out.wav \
    2>log.txt || fail "the run ended with status $?: $(tail -n3 log.txt)"
grep -q "quorin: open (closes 18:00)$" log.txt || fail "the start inside the hours is not told: $(head -n3 log.txt)"
order=$(grep -oE "visitor: listening started|visitor: cycle over|closed \(opens fri 18:01\)|open \(closes 19:00\)" \
    log.txt | head -n4 | tr '\n' '|')
[ "$order" = "visitor: listening started|visitor: cycle over|closed (opens fri 18:01)|open (closes 19:00)|" ] ||
    fail "not a cycle, the closing and the opening in this order: $order"
closed_at=$(grep "closed (opens" log.txt | head -n1 | stamp_seconds)
opened_at=$(grep "open (closes 19:00)" log.txt | head -n1 | stamp_seconds)
cycle_end=$(grep "visitor: cycle over" log.txt | head -n1 | stamp_seconds)
awk -v c="$cycle_end" 'BEGIN { exit !(c > 10) }' || fail "the cycle ended at $cycle_end s, not after 18:00"
awk -v c="$closed_at" -v e="$cycle_end" 'BEGIN { exit !(c >= e && c < e + 0.2) }' ||
    fail "closed at $closed_at s, not right after the cycle's end at $cycle_end s"
awk -v o="$opened_at" 'BEGIN { exit !(o >= 70 && o < 71.1) }' || fail "opened at $opened_at s, not at 18:01"
# The microphone is shut while closed (the voice came at 18:00:13, :33 and
# :53) and open again after (3 s after it opens, as at the start).
sed -n '/closed (opens/,/open (closes 19:00)/p' log.txt | grep -q "listening started" &&
    fail "a visitor was heard while closed: $(cat log.txt)"
sed -n '/open (closes 19:00)/,$p' log.txt | grep -q "listening started" ||
    fail "no visitor heard after the opening: $(cat log.txt)"

# Frames: the fade ends black, nothing is drawn while closed, and the first
# frames after the opening are the title's, the frames of the start.
last_before=""
first_after=""
previous=-1
for file in $(ls dump | sort); do
    n=$((10#$(echo "$file" | tr -dc 0-9)))
    if [ "$previous" -ge 0 ] && [ "$n" -ne $((previous + 1)) ]; then
        last_before=$previous
        first_after=$n
        break
    fi
    previous=$n
done
if [ -z "$first_after" ]; then
    fail "frames were drawn all through the closed minute"
else
    fade_start=$((last_before - 39))
    [ "$(max_of "dump/$(printf 'frame-%06d.png' "$last_before")")" = 0 ] || fail "the last frame before the gap is not black"
    awk -v a="$(mean_of "dump/$(printf 'frame-%06d.png' $((fade_start - 1)))")" \
        -v b="$(mean_of "dump/$(printf 'frame-%06d.png' $((fade_start + 20)))")" 'BEGIN { exit !(b < a && b > 0) }' ||
        fail "no fade of 40 frames to black before frame $last_before"
    skipped=$((first_after - last_before - 1))
    { [ "$skipped" -ge 45 ] && [ "$skipped" -le 55 ]; } || fail "$skipped frames while closed for some 50 s, not one a second"
    # Under the full veil (frames 0 to 32) they are the same to the pixel;
    # as it clears, the scene shows what the last visitor left, a few pixels.
    for i in 0 16 32 40 48; do
        differ=$(compare -metric AE "dump/$(printf 'frame-%06d.png' "$i")" \
            "dump/$(printf 'frame-%06d.png' $((first_after + i)))" null: 2>&1)
        limit=0
        [ "$i" -gt 32 ] && limit=64
        [ "${differ%%.*}" -le "$limit" ] 2>/dev/null || fail "frame $i of the opening is not the start's frame $i ($differ pixels)"
    done
fi

# Sound: the replays are heard before the closing and after the opening;
# while closed the sound file holds nothing but silence.
python3 - "$closed_at" "$opened_at" <<'EOF' || fail "the sound while closed is wrong"
import array, sys, wave
closed, opened = float(sys.argv[1]), float(sys.argv[2])
with wave.open("out.wav") as w:
    rate = w.getframerate()
    samples = array.array("h", w.readframes(w.getnframes()))
def peak(start, end):
    part = samples[int(start * rate) * 2:int(end * rate) * 2]
    return max((abs(s) for s in part), default=0)
before, during, after = peak(0, closed), peak(closed + 0.01, opened - 0.01), peak(opened, len(samples) / 2 / rate)
print(f"peaks: before {before}, closed {during}, after {after}")
sys.exit(0 if before > 1000 and during == 0 and after > 1000 else 1)
EOF

# A start outside the hours: black from the first frame, one line saying
# when it opens, and the title at the opening.
faketime -f '@2026-12-18 18:00:57' "$QUORIN" --headless --verbose --voice "$SOURCE/examples/voice.wav" \
    --hours "17:00-18:00, 18:01-19:00" --frames 80 --dump late 2>late.txt ||
    fail "the late start ended with status $?: $(tail -n3 late.txt)"
sed -n 2p late.txt | grep -q "quorin: closed (opens fri 18:01)$" || fail "the closed start is not told: $(head -n3 late.txt)"
[ "$(max_of late/frame-000000.png)" = 0 ] || fail "the first frame of a closed start is not black"
[ "$(ls late | wc -l)" -lt 80 ] || fail "every frame was drawn while closed"
grep -q "open (closes 19:00)" late.txt || fail "the late start did not open at 18:01: $(cat late.txt)"
title=$(ls late | sed -n 2p)
compare -metric AE dump/frame-000000.png "late/$title" null: 2>/dev/null || fail "the late opening did not begin with the title"

# A visitor who speaks while the piece is closed grows nothing and leaves
# nothing: no voice memory file, no sound, one black frame and no other.
rm -f data/memory.wav
faketime -f '@2026-12-18 18:00:05' "$QUORIN" --headless --verbose --voice "$SOURCE/examples/voice.wav" \
    --voice-start 2 --hours "17:00-18:00, 18:01-19:00" --frames 20 --dump night --audio-out night.wav 2>night.txt ||
    fail "the closed run ended with status $?: $(tail -n3 night.txt)"
grep -q "visitor" night.txt && fail "a visitor was heard while closed: $(cat night.txt)"
[ -e data/memory.wav ] && fail "a voice memory was written while closed"
[ "$(ls night)" = "frame-000000.png" ] || fail "frames other than the first were drawn while closed: $(ls night | head -n3)"
python3 - <<'EOF2' || fail "the closed run's sound is not silence"
import array, wave
with wave.open("night.wav") as w:
    samples = array.array("h", w.readframes(w.getnframes()))
    seconds = w.getnframes() / w.getframerate()
print(f"closed run: {seconds:.1f} s of sound, peak {max(map(abs, samples), default=0)}")
raise SystemExit(0 if seconds > 15 and not any(samples) else 1)
EOF2

"$QUORIN" --headless --hours "mon-xyz 10:00-18:00" >out.txt 2>err.txt
status=$?
[ "$status" -eq 2 ] || fail "a bad --hours ended with $status, not 2"
head -n1 err.txt | grep -q 'quorin: error: bad --hours: "mon-xyz"' || fail "the error does not name the wrong part: $(head -n1 err.txt)"
exit $failures
