#!/usr/bin/env bash
# The screen costs no OpenGL: full screen without a window manager and in
# the window with one, the program shows its pictures through the window's
# shared-memory surface and loads no OpenGL library and no software
# rasteriser. An X server without shared memory gets SDL's renderer, told
# in one line of the log, and the picture still comes.
set -u
. "$2/tests/system/lib/scratch.sh"
. "$SOURCE/tests/system/lib/xsession.sh"
on_exit stop_x_session

GL_LIBRARIES='libGL|libGLX|libEGL|swrast_dri|libgallium|libLLVM'
FALLBACK="the picture is scaled through SDL's renderer"

# run_window WHAT SIZE MANAGER [OPTIONS]: starts the program on a fresh X
# session and leaves its libraries in maps.txt and its log in stderr.txt.
run_window() {
    local what=$1 size=$2 manager=$3
    shift 3
    start_x_session "$size" "$manager" || { fail "$what: no X session"; return 1; }
    ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" SDL_AUDIODRIVER=dummy "$QUORIN" "$@" 2>stderr.txt &
    local pid=$!
    if ! wait_for_window Quorin 60 >/dev/null; then
        fail "$what: no window titled Quorin appeared: $(tail -n1 stderr.txt)"
        kill "$pid"; stop_x_session; return 1
    fi
    # The title is drawn by then.
    sleep 1
    cp "/proc/$pid/maps" maps.txt
    import -window root PNG24:shot.png
    kill "$pid"; wait "$pid" 2>/dev/null
    stop_x_session
}

# The title's white veil fills the picture's area: the screen is not black.
check_picture() {
    local brightest
    brightest=$(convert shot.png -colorspace Gray -format '%[fx:int(255*maxima+0.5)]' info:)
    [ "$brightest" -ge 200 ] || fail "$1: the screen shows no picture (brightest $brightest)"
}

for run in "full screen, no window manager:1920x1080:none" "window, openbox:1280x800:openbox:--windowed"; do
    IFS=: read -r what size manager option <<<"$run"
    run_window "$what" "$size" "$manager" $option || continue
    grep -qF "$FALLBACK" stderr.txt && fail "$what: the window surface was not used: $(grep -F "$FALLBACK" stderr.txt)"
    check_picture "$what"
    if grep -qE "$GL_LIBRARIES" maps.txt; then
        fail "$what: OpenGL was loaded: $(grep -oE "[^/ ]*($GL_LIBRARIES)[^ ]*" maps.txt | sort -u | tr '\n' ' ')"
    else
        echo "$what: no OpenGL library loaded"
    fi
done

what="no shared memory"
export XVFB_OPTIONS="-extension MIT-SHM"
if run_window "$what" 1280x800 none; then
    lines=$(grep -cF "$FALLBACK" stderr.txt)
    [ "$lines" -eq 1 ] || fail "$what: $lines log lines tell of SDL's renderer, not one"
    grep -F "$FALLBACK" stderr.txt | grep -q "shared memory" || fail "$what: the log line does not name the shared memory"
    check_picture "$what"
    echo "$what: $(grep -F "$FALLBACK" stderr.txt | cut -d' ' -f3-)"
fi
unset XVFB_OPTIONS
exit $failures
