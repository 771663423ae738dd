#!/usr/bin/env bash
# Pictures that cannot be written: a --dump or --sheet on a full disk (a
# 200 kB tmpfs) or in a folder that cannot be made is told in one line naming
# the file and the reason, that output stops, the run goes on to its end, and
# the exit status is 3. libpng says nothing of its own.
set -u
# The tmpfs is mounted in a mount namespace of the test's own (a user
# namespace as well where the test does not run as root).
if [ -z "${QUORIN_IN_NAMESPACE:-}" ]; then
    if [ "$(id -u)" -eq 0 ]; then flags=-m; else flags=-rm; fi
    QUORIN_IN_NAMESPACE=1 exec unshare $flags bash "$0" "$@"
fi
. "$2/tests/system/lib/scratch.sh"
on_exit 'umount "$WORK/full" 2>/dev/null'
mkdir full
mount -t tmpfs -o size=200k tmpfs full || { echo "FAIL: cannot mount a tmpfs"; exit 1; }

# The trace of the last frame, on a disk with room, shows the run went on.
"$QUORIN" --headless --frames 60 --dump full/frames --sheet full/sheet.png --trace-frame 59 trace.txt 2>err.txt
status=$?
[ "$status" -eq 3 ] || fail "a full disk ended the run with $status, expected 3"
[ "$(grep -c 'full/frames/frame-[0-9]*\.png: No space left on device$' err.txt)" -eq 1 ] ||
    fail "the dump's failure is not told in exactly one line naming the frame's file"
[ "$(grep -c 'full/sheet\.png: No space left on device$' err.txt)" -eq 1 ] ||
    fail "the sheet's failure is not told in exactly one line naming it"
[ "$(wc -l <err.txt)" -eq 2 ] || fail "more than the two lines were written"
grep -qi 'libpng' err.txt && fail "libpng wrote lines of its own"
tail -n1 trace.txt | grep -q '^# end of frame 59:' || fail "the run did not go on to its last frame"
[ "$(ls full/frames | wc -l)" -lt 60 ] || fail "every frame fitted on the full disk"

echo plain >plain.txt
"$QUORIN" --headless --frames 20 --dump plain.txt/frames --sheet no/such/folder/sheet.png 2>err.txt
status=$?
[ "$status" -eq 3 ] || fail "a folder that cannot be made ended the run with $status, expected 3"
strip_stamps err.txt | grep -qx 'quorin: error: cannot write plain.txt/frames: cannot make the folder (Not a directory)' ||
    fail "the dump's folder is not named with the reason"
strip_stamps err.txt | grep -qx 'quorin: error: cannot write no/such/folder/sheet.png: No such file or directory' ||
    fail "the sheet's missing folder is not named with the reason"
[ "$(wc -l <err.txt)" -eq 2 ] || { fail "not exactly one line per output"; cat err.txt; }

"$QUORIN" --headless --frames 20 --dump frames --sheet sheet.png 2>err.txt
status=$?
[ "$status" -eq 0 ] || fail "outputs that were written ended the run with $status"
[ "$(ls frames | wc -l)" -eq 20 ] || fail "not every frame was dumped"
[ -s sheet.png ] || fail "no contact sheet"
[ -s err.txt ] && fail "a run whose outputs were written said something: $(cat err.txt)"
exit $failures
