#!/usr/bin/env bash
# --audio-out on a full disk (a 200 kB tmpfs): one line naming the file and
# the reason, the run goes on to its end, status 3, and the file cut short
# has a header that counts what it holds. Not root, the tmpfs is mounted in
# a user namespace of its own; where no tmpfs can be mounted at all (a
# container without the right), /dev/full stands in for the full disk and
# only the line, the status and the run are checked (the unit tests hold
# the header of a file cut short).
set -u
if [ "$(id -u)" -ne 0 ] && [ -z "${QUORIN_IN_NAMESPACE:-}" ] && unshare --user --map-root-user --mount true 2>/dev/null; then
    exec env QUORIN_IN_NAMESPACE=1 unshare --user --map-root-user --mount bash "$0" "$@"
fi
. "$2/tests/system/lib/scratch.sh"
mkdir full
if mount -t tmpfs -o size=200k tmpfs full 2>/dev/null; then
    on_exit 'umount "$WORK/full"'
    target=full/out.wav
else
    echo "sound_audio_out_full_disk: no tmpfs can be mounted here; /dev/full stands in for the full disk"
    target=/dev/full
fi
u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }

# 60 frames are 3 s of sound, 576 kB: the disk fills after a third of it.
"$QUORIN" --headless --frames 60 --voice "$SOURCE/examples/voice.wav" --audio-out "$target" \
    --dump frames >/dev/null 2>err.txt
status=$?
[ "$status" -eq 3 ] || fail "the run ended with $status, expected 3"
[ "$(grep -c . err.txt)" -eq 1 ] || { fail "not one line on standard error:"; cat err.txt; }
strip_stamps err.txt | grep -qx "quorin: error: cannot write $target: No space left on device" ||
    { fail "the line does not name the file and the reason:"; cat err.txt; }
[ "$(ls frames | wc -l)" -eq 60 ] || fail "the run did not go on to its end ($(ls frames | wc -l) frames)"
if [ "$target" != /dev/full ]; then
    size=$(stat -c %s "$target")
    [ "$size" -gt 100000 ] || fail "the file holds only $size bytes"
    [ "$(u32 "$target" 40)" -eq $((size - 44)) ] || fail "the data size $(u32 "$target" 40) does not match the file ($size bytes)"
    [ "$(u32 "$target" 4)" -eq $((size - 8)) ] || fail "the RIFF size does not match the file"
    [ $(((size - 44) % 4)) -eq 0 ] || fail "the file ends within a frame"
fi

[ "$failures" -eq 0 ] && echo "sound_audio_out_full_disk: passed"
exit $failures
