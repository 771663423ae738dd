#!/usr/bin/env bash
# The focus, on a kiosk display without a window manager, with a real second
# window (a notice) taking it. By default the piece pauses and says so: no
# frame is drawn until the focus comes back, then it says it resumed. With
# --keep-running it goes on drawing behind the notice and, in full screen,
# takes the focus back once the notice has gone. The status page counts the
# paused frames.
set -u
. "$2/tests/system/lib/scratch.sh"
. "$SOURCE/tests/system/lib/xsession.sh"
on_exit stop_x_session
on_exit '[ -n "${NOTICE_PID:-}" ] && kill "$NOTICE_PID" 2>/dev/null'
on_exit '[ -n "${PIECE_PID:-}" ] && kill "$PIECE_PID" 2>/dev/null'

frames_in() { find "$1" -name 'frame-*.png' | wc -l; }

# start_piece DUMP-FOLDER OPTION...: the full-screen piece, its window's id
# in PIECE, its status page on STATUS_PORT.
start_piece() {
    local folder=$1
    shift
    rm -f log.txt
    STATUS_PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" SDL_AUDIODRIVER=dummy "$QUORIN" --threads 2 --dump "$folder" \
        --status "127.0.0.1:$STATUS_PORT" "$@" 2>log.txt &
    PIECE_PID=$!
    PIECE=$(wait_for_window Quorin 20) || { fail "no window: $(cat log.txt)"; return 1; }
    # The title's first frames: the piece is drawing before the notice comes.
    for _ in $(seq 1 100); do
        [ "$(frames_in "$folder")" -ge 10 ] && break
        sleep 0.1
    done
    xdotool windowfocus --sync "$PIECE"
}

show_notice() {
    xmessage -geometry 300x80+40+40 "An update is ready" 2>/dev/null &
    NOTICE_PID=$!
    local notice
    for _ in $(seq 1 100); do
        notice=$(xdotool search --class xmessage 2>/dev/null | head -n1)
        [ -n "$notice" ] && break
        sleep 0.1
    done
    [ -n "$notice" ] || { fail "the notice did not appear"; return 1; }
    xdotool windowfocus --sync "$notice"
}

# The frames the status page counts as paused.
paused_on_the_status_page() {
    curl -s "http://127.0.0.1:$STATUS_PORT/status.json" |
        python3 -c 'import json, sys; print(json.load(sys.stdin)["frames"]["paused"])'
}

close_notice() {
    kill "$NOTICE_PID"
    wait "$NOTICE_PID" 2>/dev/null
    NOTICE_PID=""
}

# Frames drawn in the next second, by the dump folder $1.
drawn_in_a_second() {
    local before
    before=$(frames_in "$1")
    sleep 1
    echo $(($(frames_in "$1") - before))
}

end_piece() {
    kill -TERM "$PIECE_PID"
    wait_for_exit "$PIECE_PID" 20 || fail "the piece did not end on SIGTERM"
    [ "$EXIT_STATUS" -eq 0 ] || fail "the piece ended with status $EXIT_STATUS: $(tail -n3 log.txt)"
    PIECE_PID=""
}

start_x_session 1280x720 none || exit 1

# The default: paused while the notice has the focus.
start_piece paused || exit $failures
show_notice || exit $failures
wait_for_line log.txt "quorin: paused: the window lost the focus$" 10 || fail "the pause is not told: $(cat log.txt)"
sleep 0.3
drawn=$(drawn_in_a_second paused)
[ "$drawn" -le 1 ] || fail "$drawn frames drawn in a second of pause"
[ "$(paused_on_the_status_page)" -ge 10 ] || fail "the status page counts $(paused_on_the_status_page) paused frames"
xdotool windowfocus --sync "$PIECE"
wait_for_line log.txt "quorin: resumed$" 10 || fail "the resumption is not told: $(cat log.txt)"
drawn=$(drawn_in_a_second paused)
[ "$drawn" -ge 5 ] || fail "only $drawn frames drawn in the second after resuming"
close_notice
end_piece
[ "$(grep -c 'paused: the window lost the focus' log.txt)" -eq 1 ] || fail "the pause is not told once: $(cat log.txt)"

# --keep-running: drawing goes on, and the focus comes back when the notice goes.
start_piece going --keep-running || exit $failures
show_notice || exit $failures
wait_for_line log.txt "another window has the focus; the piece goes on" 10 || fail "the lost focus is not told: $(cat log.txt)"
drawn=$(drawn_in_a_second going)
[ "$drawn" -ge 5 ] || fail "only $drawn frames drawn in a second behind the notice"
close_notice
wait_for_line log.txt "quorin: the window has the focus again$" 10 || fail "the focus is not taken back: $(cat log.txt)"
[ "$(xdotool getwindowfocus)" = "$PIECE" ] || fail "the focus is on $(xdotool getwindowfocus), not the piece $PIECE"
grep -q "paused" log.txt && fail "--keep-running paused: $(cat log.txt)"
[ "$(paused_on_the_status_page)" -eq 0 ] || fail "the status page counts paused frames with --keep-running"
end_piece
exit $failures
