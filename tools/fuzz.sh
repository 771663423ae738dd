#!/usr/bin/env bash
# Runs every fuzz target for SECONDS each (default 60), starting from its
# seeds in fuzz/corpus/<target>/. What a run finds new goes to a scratch
# corpus, so the tree keeps only the seeds; a crash, a sanitizer report, a
# leak or an input over the memory or time limit fails the run, and the input
# that did it is kept in out/fuzz/ for a test to be made of it.
#
# usage: tools/fuzz.sh [SECONDS]   (builds the `fuzz` preset first)
set -eu
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
SECONDS_EACH=${1:-60}
cd "$SOURCE"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)" --target fuzz-targets >/dev/null

OUT=$SOURCE/out/fuzz
SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT
mkdir -p "$OUT"
failed=0
for seeds in fuzz/corpus/*/; do
    target=$(basename "$seeds")
    mkdir -p "$SCRATCH/$target"
    cp "$seeds"* "$SCRATCH/$target/"
    log=$OUT/$target.log
    status=0
    limits=()
    # The image server's decoders keep a budget of 128 MB a picture; inputs
    # up to 256 kB hold scan bombs and deep PNGs.
    [ "$target" = fuzz_image ] && limits=(-malloc_limit_mb=128 -max_len=262144)
    "build/fuzz/fuzz/$target" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=1024 "${limits[@]}" \
        -artifact_prefix="$OUT/$target-" "$SCRATCH/$target" >"$log" 2>&1 || status=$?
    runs=$(grep -oE 'Done [0-9]+ runs' "$log" | grep -oE '[0-9]+' || echo "?")
    if [ "$status" -ne 0 ]; then
        echo "$target: FAILED (status $status) after $runs runs; the log is $log"
        grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -n 5
        failed=1
    else
        echo "$target: $runs runs in ${SECONDS_EACH} s, nothing found"
    fi
done
exit $failed
