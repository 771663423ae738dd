#!/usr/bin/env bash
# One log format: every line either program writes to standard error carries
# the time stamp, in a windowed run that meets an image server, a stall and a
# termination signal, in the image server's own run, and for a bad command
# line, a failed start-up or a port the server may not take. A frame that
# starts seconds late is told once.
set -u
. "$2/tests/system/lib/scratch.sh"
. "$SOURCE/tests/system/lib/xsession.sh"
SERVER=$BUILD/tools/imageserver/quorin-imageserver
server="" piece=""
on_exit stop_x_session
on_exit '[ -n "$piece" ] && kill "$piece" 2>/dev/null'
on_exit '[ -n "$server" ] && kill "$server" 2>/dev/null'

# Fails for each file of $@ that has a line without the stamp.
all_stamped() {
    local file line
    for file in "$@"; do
        line=$(grep -Evn "^$STAMP quorin(-imageserver)?: " "$file" | head -n1)
        [ -z "$line" ] || fail "$file: a line without the time stamp: $line"
        [ -s "$file" ] || fail "$file is empty"
    done
}

"$QUORIN" --no-such-option 2>bad-option.txt
"$SERVER" --no-such-option 2>bad-server-option.txt
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$QUORIN" --windowed 2>no-display.txt
all_stamped bad-option.txt bad-server-option.txt no-display.txt

# A port below 1024 for a user without the right to it: the advice names
# where the installations name the port. (As root the server runs as nobody,
# from a copy that user can reach.)
mkdir -m 755 unprivileged
cp "$SERVER" unprivileged/
as_user=()
[ "$(id -u)" -eq 0 ] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
(cd unprivileged && "${as_user[@]}" ./quorin-imageserver --port 80) 2>low-port.txt
all_stamped low-port.txt
grep -q "cannot listen on port 80: .* name that port in each installation's theStrings.ini (~/.config/quorin/ of an installed one, data/ of a checkout)$" low-port.txt ||
    fail "the advice for port 80 does not name the installations' settings: $(cat low-port.txt)"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$SERVER" --port "$port" --interval 0.2 2>server.txt &
server=$!
wait_for_line server.txt "listening on port $port" || fail "the server did not start: $(cat server.txt)"
printf '[IP]\n127.0.0.1\n[Port]\n%s\n' "$port" >data/theStrings.ini

start_x_session 1280x720 none || exit 1
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" SDL_AUDIODRIVER=dummy "$QUORIN" --windowed 2>window.txt &
piece=$!
wait_for_line window.txt "registered" 10 || fail "the piece did not register with the server: $(cat window.txt)"
# Held up for two seconds: the next frame starts late.
kill -STOP "$piece"
sleep 2
kill -CONT "$piece"
sleep 0.5
kill -TERM "$piece"
wait_for_exit "$piece" 20 || fail "the piece did not end on SIGTERM"
piece=""
kill -TERM "$server"
wait "$server"
server=""
stop_x_session

all_stamped window.txt server.txt
[ "$(grep -c 'a frame started [0-9.]* s late: the program was held up' window.txt)" -eq 1 ] ||
    fail "the stall is not told once: $(cat window.txt)"
grep -q "connected from 127.0.0.1" server.txt || fail "the server did not see the piece: $(cat server.txt)"
exit $failures
