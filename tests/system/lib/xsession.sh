# A private X display, with a window manager or without one (a kiosk
# session), for system tests that need a real window. Source it; call
# start_x_session, and stop_x_session on exit.

# start_x_session [WIDTHxHEIGHT [openbox|none]]: the screen's size (default
# 1280x800) and whether openbox manages the windows (default: it does).
start_x_session() {
    local size=${1:-1280x800} manager=${2:-openbox} fd_file
    fd_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$fd_file" >/dev/null 2>&1 &
    XVFB_PID=$!
    # Up to 30 s each for the server and the window manager: a loaded
    # machine can take that long.
    for _ in $(seq 1 300); do
        [ -s "$fd_file" ] && break
        sleep 0.1
    done
    if [ ! -s "$fd_file" ]; then
        echo "Xvfb did not start" >&2
        return 1
    fi
    export DISPLAY=":$(head -n1 "$fd_file")"
    rm -f "$fd_file"
    [ "$manager" = none ] && return 0
    openbox --sm-disable >/dev/null 2>&1 &
    WM_PID=$!
    # The window manager is up once it owns the screen's manager selection.
    for _ in $(seq 1 300); do
        wmctrl -m >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "openbox did not start" >&2
    return 1
}

# An X server that does not end on SIGTERM within 5 s is killed, so that a
# test never waits on it for good.
stop_x_session() {
    for x_pid in ${WM_PID:-} ${XVFB_PID:-}; do kill "$x_pid" 2>/dev/null || true; done
    for x_pid in ${WM_PID:-} ${XVFB_PID:-}; do
        for _ in $(seq 1 50); do
            kill -0 "$x_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$x_pid" 2>/dev/null || true
        wait "$x_pid" 2>/dev/null || true
    done
    WM_PID="" XVFB_PID=""
    return 0
}

# Waits up to $2 seconds for a window titled exactly $1; prints its id.
wait_for_window() {
    local title=$1 seconds=$2 id
    for _ in $(seq 1 $((seconds * 10))); do
        id=$(xdotool search --name "^${title}\$" 2>/dev/null | head -n1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Waits up to $2 seconds for process $1 to end; sets EXIT_STATUS.
wait_for_exit() {
    local pid=$1 seconds=$2
    for _ in $(seq 1 $((seconds * 10))); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            EXIT_STATUS=$?
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Waits up to $2 seconds until the window manager manages a window titled $1
# (only then does it pass on close requests).
wait_for_managed_window() {
    local title=$1 seconds=$2
    for _ in $(seq 1 $((seconds * 10))); do
        wmctrl -l 2>/dev/null | awk '{ $1 = $2 = $3 = ""; sub(/^ +/, ""); print }' | grep -qx "$title" && return 0
        sleep 0.1
    done
    return 1
}

