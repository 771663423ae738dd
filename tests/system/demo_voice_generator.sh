#!/usr/bin/env bash
# The demo voice in examples/ is what its generator writes, byte for byte.
set -eu
BUILD=$1
SOURCE=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$BUILD/tools/voicegen/quorin-voicegen" "$scratch/voice.wav" >/dev/null
cmp "$scratch/voice.wav" "$SOURCE/examples/voice.wav"
