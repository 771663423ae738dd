#!/usr/bin/env bash
# The real window under Xvfb with a window manager: a polite close request
# ends the program with status 0.
set -u
. "$2/tests/system/lib/scratch.sh"
. "$SOURCE/tests/system/lib/xsession.sh"
on_exit stop_x_session

start_x_session || exit 1

# Under the sanitizers the window system's libraries (D-Bus, the GL driver)
# leave their own allocations behind; the program's leaks are checked by
# the headless runs.
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" SDL_AUDIODRIVER=dummy "$BUILD/quorin" --windowed 2>stderr.txt &
PID=$!
if ! wait_for_window Quorin 60 >/dev/null || ! wait_for_managed_window Quorin 60; then
    echo "no window titled Quorin appeared"; cat stderr.txt; kill "$PID"; exit 1
fi
# One request, sent as soon as the window manager has the window: it must
# not be lost however early it comes.
wmctrl -c Quorin
if ! wait_for_exit "$PID" 60; then
    echo "quorin did not end after the close request"; kill -9 "$PID"; exit 1
fi
if [ "$EXIT_STATUS" -ne 0 ]; then
    echo "quorin ended with status $EXIT_STATUS"; cat stderr.txt; exit 1
fi
echo "closed politely, status 0"
