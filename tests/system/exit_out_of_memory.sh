#!/usr/bin/env bash
# Memory that cannot be had ends the program with status 1 and one line,
# wherever it runs out, never with an abort: runs under address-space limits
# from too small to load the program's libraries up to the first that is
# enough to run.
# (One renderer thread: the worker pool's own start is not what this is about.)
set -u
. "$2/tests/system/lib/scratch.sh"
if grep -q "QUORIN_SANITIZE:BOOL=ON" "$BUILD/CMakeCache.txt"; then
    skip "the sanitizers reserve their shadow memory beyond any such limit; the release build runs this"
fi
out_of_memory=0
for limit in $(seq 16000 4000 1048576); do
    status=0
    (ulimit -v "$limit"; exec "$QUORIN" --headless --threads 1 --frames 20) >/dev/null 2>err.txt || status=$?
    if grep -q "error while loading shared libraries" err.txt; then
        continue
    fi
    if [ "$status" -ge 128 ]; then
        fail "under $limit kB the program died of signal $((status - 128)):"; cat err.txt
    elif [ "$status" -ne 0 ]; then
        [ "$status" -eq 1 ] && tail -n1 err.txt | grep -Eq " quorin: error: (start-up failed|stopped while running): " ||
            { fail "under $limit kB: status $status"; cat err.txt; }
        grep -q "start-up failed: out of memory" err.txt && out_of_memory=$((out_of_memory + 1))
    else
        break
    fi
done
[ "$out_of_memory" -gt 0 ] || fail "no limit ran out of memory with the line saying so"
[ "$failures" -eq 0 ] && echo "exit_out_of_memory: passed"
exit $failures
