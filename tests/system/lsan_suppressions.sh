#!/usr/bin/env bash
# The leak suppressions of the sanitizer build hide only what libraries
# allocate themselves: a leak made by our code on a library's thread, with
# that library's frames in its stack, is still reported.
source "$(dirname "$0")/lib/scratch.sh"
grep -q '^QUORIN_SANITIZE:BOOL=ON' "$BUILD/CMakeCache.txt" ||
    skip "only the sanitizer build looks for leaks; the asan preset runs this"
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$SOURCE/tests/lsan.supp:print_suppressions=0" \
    "$BUILD/tests/quorin-tests" --gtest_also_run_disabled_tests \
    --gtest_filter='LeakSuppressions.DISABLED_ALeakOfOursCalledFromALibraryIsReported' >out.txt 2>&1 &&
    fail "the deliberate leak went unreported"
grep -q "LeakSanitizer: detected memory leaks" out.txt || fail "LeakSanitizer said nothing of the deliberate leak"
grep -q "LeakFromOurCallback" out.txt || fail "the report does not name the function that leaked"
[ "$failures" -eq 0 ] || tail -n 30 out.txt
exit $((failures > 0))
