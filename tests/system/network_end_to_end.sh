#!/usr/bin/env bash
# The installation and the image server as separate programs on loopback:
# a headless quorin on the real clock connects to the port its
# data/theStrings.ini names, registers and takes pictures for its whole run,
# and the server sees it leave when it ends. Without a server the
# installation runs all the same.
set -u
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
SERVER=$BUILD/tools/imageserver/quorin-imageserver
WORK=$(mktemp -d)
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$WORK"' EXIT
cd "$WORK"
cp -r "$SOURCE/data" .
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' 2>/dev/null ||
       echo $((40000 + RANDOM % 20000)))
printf '[IP]\r\n127.0.0.1\r\n[Port]\r\n%s\r\n' "$port" > data/theStrings.ini

# No server yet: the connection is refused and the run goes on to its end.
"$BUILD/quorin" --headless --realtime --frames 30 >quorin.txt 2>&1 || fail "quorin without a server ended with $?"

"$SERVER" --port "$port" --interval 0.1 >server.txt 2>&1 &
server=$!
for _ in $(seq 50); do grep -q "listening" server.txt && break; sleep 0.1; done
grep -q "listening on port $port" server.txt || { cat server.txt; fail "the server did not start"; exit $failures; }

"$BUILD/quorin" --headless --realtime --frames 60 >quorin.txt 2>&1 || { cat quorin.txt; fail "quorin ended with $?"; }
for _ in $(seq 30); do grep -q "installation 0 left" server.txt && break; sleep 0.1; done
grep -q "installation 0 connected from 127.0.0.1" server.txt || fail "the installation did not connect"
grep -Eq "installation 0 registered, pictures go to 127\.0\.0\.1:[0-9]+" server.txt || fail "the installation did not register"
grep -q "installation 0 left" server.txt || fail "the server did not see the installation leave"

kill -TERM "$server"
wait "$server" || fail "the server ended with $? on SIGTERM"
server=""
[ "$failures" -eq 0 ] || cat server.txt
exit $failures
