#!/usr/bin/env bash
# The demo voice in examples/ is what its generator writes, byte for byte.
set -u
source "$(dirname "$0")/lib/scratch.sh"
"$BUILD/tools/voicegen/quorin-voicegen" voice.wav >/dev/null || fail "the generator ended with status $?"
cmp voice.wav "$SOURCE/examples/voice.wav" || fail "examples/voice.wav is not what the generator writes"
exit $((failures > 0))
