#!/usr/bin/env bash
# The demo voice in examples/ is what its generator writes, byte for byte;
# the generator's command line writes no file it was not asked for.
set -u
source "$(dirname "$0")/lib/scratch.sh"
VOICEGEN=$BUILD/tools/voicegen/quorin-voicegen
"$VOICEGEN" voice.wav >/dev/null || fail "the generator ended with status $?"
cmp voice.wav "$SOURCE/examples/voice.wav" || fail "examples/voice.wav is not what the generator writes"

# --help prints the usage and writes nothing; a mistyped option or a second
# file is a usage error, and no file is named after it.
mkdir arguments && cd arguments
for args in "--help" "-h" "--visitors --help"; do
    # shellcheck disable=SC2086
    out=$("$VOICEGEN" $args) || fail "quorin-voicegen $args ended with status $?"
    grep -q "^usage: quorin-voicegen \[--visitors\] OUTPUT.wav" <<<"$out" || fail "quorin-voicegen $args printed no usage"
    grep -q -- "--visitors" <<<"$out" || fail "quorin-voicegen $args does not tell of --visitors"
done
for args in "--visitor out.wav" "-x" "a.wav b.wav" ""; do
    status=0
    # shellcheck disable=SC2086
    "$VOICEGEN" $args >/dev/null 2>../err.txt || status=$?
    [ "$status" -eq 2 ] || fail "quorin-voicegen $args: status $status, not 2"
    grep -q "^usage:" ../err.txt || fail "quorin-voicegen $args printed no usage on standard error"
done
leftover=$(ls -A)
[ -z "$leftover" ] || fail "files written: $leftover"
exit $((failures > 0))
