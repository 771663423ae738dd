#!/usr/bin/env bash
# The image link against a stand-in server on loopback, four runs at once on
# the real clock: a server that appears 4 s after the installation, and one
# that goes away after the registration and comes back 4 s later with a new
# slot. With --reconnect both get their registration; without it neither
# does, as the link was made. The operator's log tells each change once.
set -u
. "$2/tests/system/lib/scratch.sh"
pids=()
on_exit 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done'
FAKE="python3 $SOURCE/tests/system/lib/fake_imageserver.py"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# run NAME SERVER_OPTIONS -- QUORIN_OPTIONS: a server and an installation of
# its own, in WORK/NAME.
run() {
    local name=$1 port
    shift
    port=$(free_port)
    mkdir -p "$WORK/$name"
    cp -r "$SOURCE/data" "$WORK/$name/data"
    printf '[IP]\r\n127.0.0.1\r\n[Port]\r\n%s\r\n' "$port" >"$WORK/$name/data/theStrings.ini"
    local server_options=()
    while [ "$1" != -- ]; do server_options+=("$1"); shift; done
    shift
    $FAKE --port "$port" --for 20 "${server_options[@]}" >"$WORK/$name/server.txt" 2>&1 &
    pids+=($!)
    if [ "${server_options[0]:-}" != --delay ]; then
        wait_for_line "$WORK/$name/server.txt" listening
    fi
    (cd "$WORK/$name" && exec "$BUILD/quorin" --headless --realtime --verbose --frames 260 "$@" >quorin.txt 2>&1) &
    installations+=($!)
    echo "$port" >"$WORK/$name/port"
}

installations=()
run late-again --delay 4 -- --reconnect
run late --delay 4 --
run back-again --slots 3,5 --away 4 -- --reconnect
run back --slots 3,5 --away 4 --
for p in "${installations[@]}"; do wait "$p"; done

count() { grep -c "$1" "$2"; }
server() { cat "$WORK/$1/server.txt"; }

# A late server: registered within a few seconds of its appearance.
appeared=$(awk '/listening/ { print $1 }' "$WORK/late-again/server.txt")
registered=$(awk '/registered slot 3/ { print $1; exit }' "$WORK/late-again/server.txt")
if [ -z "$registered" ]; then
    fail "the late server never got a registration with --reconnect"; server late-again
elif ! awk -v a="$appeared" -v r="$registered" 'BEGIN { exit !(r - a <= 5) }'; then
    fail "the late server waited $appeared..$registered s for its registration"
fi
[ "$(count registered "$WORK/late/server.txt")" -eq 0 ] || fail "without --reconnect the late server got a registration"

# A server that came back: the new slot is registered.
grep -q "registered slot 3" "$WORK/back-again/server.txt" || fail "the first registration did not come"
grep -q "registered slot 5" "$WORK/back-again/server.txt" || { fail "the server that came back got no new registration"; server back-again; }
grep -q "registered slot 3" "$WORK/back/server.txt" || fail "the first registration did not come without --reconnect"
[ "$(count "registered slot 5" "$WORK/back/server.txt")" -eq 0 ] || fail "without --reconnect the link came back"

# The log: each change once, never a line per frame.
log=$WORK/back-again/quorin.txt
port=$(cat "$WORK/back-again/port")
for line in "connecting to 127.0.0.1:$port" "registered as slot 3" "registered as slot 5" "lost, trying again"; do
    [ "$(count "image link: .*$line" "$log")" -eq 1 ] || { fail "the log does not say \"$line\" once"; cat "$log"; }
done
log=$WORK/back/quorin.txt
[ "$(count "image link: registered as slot 3" "$log")" -eq 1 ] || { fail "the plain link's log does not say \"registered as slot 3\" once"; cat "$log"; }
[ "$(count "image link: connection to .* lost; not trying again without --reconnect$" "$log")" -eq 1 ] || { fail "the plain link's log does not say its loss once"; cat "$log"; }
for name in late-again late back-again back; do
    lines=$(count "image link" "$WORK/$name/quorin.txt")
    [ "$lines" -le 6 ] || { fail "$name logged $lines lines of the image link"; cat "$WORK/$name/quorin.txt"; }
    grep -Eq '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} quorin: image link' "$WORK/$name/quorin.txt" ||
        fail "$name's log lines lack their time"
done
exit $failures
