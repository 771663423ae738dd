#!/usr/bin/env bash
# The run's pictures: --dump writes every frame, --sheet one contact sheet,
# --trace-frame the calls of one frame; the frames do not depend on --threads.
set -u
. "$2/tests/system/lib/scratch.sh"

# Past the title (49 frames) into the interactive step.
"$QUORIN" --headless --frames 60 --threads 1 --dump one --sheet sheet.png --trace-frame 10 trace.txt 2>err.txt ||
    { fail "the run ended with $?"; cat err.txt; }
"$QUORIN" --headless --frames 60 --threads 8 --dump eight 2>>err.txt || fail "the eight-thread run ended with $?"

count=$(ls one | wc -l)
[ "$count" -eq 60 ] || fail "$count frames dumped, expected 60"
[ -f one/frame-000000.png ] && [ -f one/frame-000059.png ] || fail "frames are not numbered 0 to 59"
identify -format '%w %h\n' one/frame-000030.png | grep -qx '640 480' || fail "a dumped frame is not 640 x 480"
for f in one/*.png; do
    cmp -s "$f" "eight/$(basename "$f")" || { fail "$(basename "$f") differs with 8 threads"; break; }
done
# The title fades: its first and its last frame differ.
cmp -s one/frame-000000.png one/frame-000048.png && fail "the title's first and last frames are the same"

identify -format '%w %h\n' sheet.png | grep -qx '1316 748' || fail "the contact sheet is not an 8 x 6 grid of quarter frames"

head -n1 trace.txt | grep -qx '# quorin trace of frame 10' || fail "the trace does not start with its header"
tail -n1 trace.txt | grep -q '^# end of frame 10: [0-9]* calls$' || fail "the trace does not end with its count"
grep -q '^[0-9]* Clear(' trace.txt || fail "the trace has no Clear"
grep -q '^[0-9]* Present(' trace.txt || fail "the trace has no Present"
grep -q '^[0-9]*\.0 xyz ' trace.txt || fail "the trace has no vertex of a transformed draw"
grep -q '^[0-9]*\.3 xyzrhw .* diffuse 0x[0-9A-F]\{8\} tex ' trace.txt || fail "the trace has no screen-space vertex"

# A trace that cannot be written, from the start (no such folder) or on the
# way (a full device), is told in one line; the run goes on and ends with 3.
for trace in no/such/dir/trace.txt /dev/full; do
    "$QUORIN" --headless --frames 20 --trace-frame 0 "$trace" 2>err.txt
    status=$?
    [ "$status" -eq 3 ] || fail "an unwritable trace file $trace ended with $status, expected 3"
    [ "$(grep -c "cannot write $trace" err.txt)" -eq 1 ] || { fail "not one line naming $trace:"; cat err.txt; }
done
exit $failures
