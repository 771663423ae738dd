#!/usr/bin/env bash
# The renderer's frame bookkeeping under valgrind's memcheck: recording draws,
# telling a repeated frame from a changed one and deferring draws past
# texture changes read no byte that was never written. The sanitizer build
# cannot run under valgrind; its checks there are ASan's and UBSan's.
set -u
source "$(dirname "$0")/lib/scratch.sh"
if grep -q '^QUORIN_SANITIZE:BOOL=ON' "$BUILD/CMakeCache.txt"; then
    skip "the sanitizer build is checked by its sanitizers, not by valgrind; the release build runs this"
fi
command -v valgrind >/dev/null || { echo "FAIL: valgrind is not installed (tools/install-deps.sh)"; exit 1; }
valgrind -q --error-exitcode=9 --suppressions="$2/tests/platform/render/memcheck.supp" --log-file="$WORK/memcheck.txt" \
    "$BUILD/tests/quorin-tests" \
    --gtest_filter='DeferredDrawTest.*:BatchTest.*' >"$WORK/out.txt" 2>&1
status=$?
if [ "$status" -ne 0 ]; then
    echo "FAIL: memcheck ended with $status"
    cat "$WORK/memcheck.txt"
    tail -n 20 "$WORK/out.txt"
    exit 1
fi
echo "memcheck found nothing"
