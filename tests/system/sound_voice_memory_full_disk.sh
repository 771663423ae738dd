#!/usr/bin/env bash
# The voice memory on a full disk: the data folder and the private folder
# of the fallback names both on full tmpfs. A visitor's voice cannot be
# kept: the log says so once, no fallback file is left behind (99 were,
# 98 of them empty), and the run goes on. The tmpfs are mounted in a mount
# namespace of the test's own (and a user namespace, without root).
set -u
if [ -z "${QUORIN_IN_NAMESPACE:-}" ]; then
    as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(--user --map-root-user)
    if unshare "${as_root[@]}" --mount --propagation private true 2>/dev/null; then
        exec env QUORIN_IN_NAMESPACE=1 unshare "${as_root[@]}" --mount --propagation private bash "$0" "$@"
    fi
fi
. "$2/tests/system/lib/scratch.sh"

# A tmpfs at $1 holding what is there now, filled to its last byte.
full_disk_at() {
    local folder=$1 kept
    kept=$(mktemp -d)
    cp -r "$folder/." "$kept/"
    [ -n "${QUORIN_IN_NAMESPACE:-}" ] &&
        mount -t tmpfs -o size=$(($(du -sk "$kept" | cut -f1) + 64))k,mode=0700 tmpfs "$folder" || return 1
    on_exit "umount '$folder'"
    cp -r "$kept/." "$folder/"
    rm -rf "$kept"
    dd if=/dev/zero of="$folder/filler" bs=4k 2>/dev/null
    return 0
}

mkdir private
full_disk_at data && full_disk_at private || skip "no tmpfs can be mounted here"
XDG_RUNTIME_DIR=$WORK/private "$QUORIN" --headless --verbose --frames 400 --voice "$SOURCE/examples/voice.wav" 2>err.txt
status=$?
[ "$status" -eq 0 ] || { fail "the run ended with $status"; cat err.txt; }
[ "$(grep -c 'the voice memory could not be kept' err.txt)" -eq 1 ] ||
    { fail "the log does not say once that the voice could not be kept:"; cat err.txt; }
grep -q 'visitor' err.txt || fail "no visitor was heard: $(cat err.txt)"
left=$(ls private | grep -c '^memory' || true)
[ "$left" -eq 0 ] || fail "$left fallback files were left behind: $(ls private | head -n 5)"
[ "$failures" -eq 0 ] && echo "sound_voice_memory_full_disk: passed"
exit $failures
