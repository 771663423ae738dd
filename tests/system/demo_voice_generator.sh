#!/usr/bin/env bash
# The demo voice in examples/ is what its generator writes, byte for byte;
# the generator's command line writes no file it was not asked for.
set -eu
BUILD=$1
SOURCE=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$BUILD/tools/voicegen/quorin-voicegen" "$scratch/voice.wav" >/dev/null
cmp "$scratch/voice.wav" "$SOURCE/examples/voice.wav"

# --help prints the usage and writes nothing; a mistyped option or a second
# file is a usage error, and no file is named after it.
cd "$scratch"
for args in "--help" "-h" "--visitors --help"; do
    # shellcheck disable=SC2086
    out=$("$BUILD/tools/voicegen/quorin-voicegen" $args)
    grep -q "^usage: quorin-voicegen \[--visitors\] OUTPUT.wav" <<<"$out"
    grep -q -- "--visitors" <<<"$out"
done
for args in "--visitor out.wav" "-x" "a.wav b.wav" ""; do
    status=0
    # shellcheck disable=SC2086
    "$BUILD/tools/voicegen/quorin-voicegen" $args >/dev/null 2>err.txt || status=$?
    [ "$status" -eq 2 ] || { echo "quorin-voicegen $args: status $status, not 2"; exit 1; }
    grep -q "^usage:" err.txt
done
leftover=$(ls -A | grep -v -x -e voice.wav -e err.txt || true)
[ -z "$leftover" ] || { echo "files written: $leftover"; exit 1; }
