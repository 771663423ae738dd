#!/usr/bin/env bash
# Exit statuses: 0 for a run that ended, 1 with one line naming what failed
# at start-up, 2 with the usage for a bad command line.
set -u
. "$2/tests/system/lib/scratch.sh"
expect_status() {
    local expected=$1; shift
    "$@" >out.txt 2>err.txt
    local status=$?
    if [ "$status" -ne "$expected" ]; then
        echo "FAIL: '$*' ended with $status, expected $expected"; cat err.txt
        failures=$((failures + 1))
    fi
}

expect_status 0 "$QUORIN" --help
grep -q -- "--headless" out.txt || { echo "FAIL: --help does not list --headless"; failures=$((failures + 1)); }
grep -q -- "--list-devices" out.txt || { echo "FAIL: --help does not list --list-devices"; failures=$((failures + 1)); }
expect_status 0 "$QUORIN" --version
expect_status 2 "$QUORIN" --no-such-option
grep -q "usage:" err.txt || { echo "FAIL: a bad option does not print the usage"; failures=$((failures + 1)); }
expect_status 0 "$QUORIN" --headless --frames 5
# No display at all, as an autostart that fires before X is up sees it: SDL
# is left to choose its driver, and must not settle for an invisible one.
expect_status 1 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 10 "$QUORIN" --windowed
tail -n1 err.txt | grep -q ' quorin: error: start-up failed: no display: DISPLAY is not set' ||
    { echo "FAIL: the last line does not say there is no display"; cat err.txt; failures=$((failures + 1)); }
expect_status 1 env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:97 timeout 10 "$QUORIN"
tail -n1 err.txt | grep -q ' quorin: error: start-up failed: cannot open the display ":97"' ||
    { echo "FAIL: the last line does not name the display"; cat err.txt; failures=$((failures + 1)); }
exit $failures
