#!/usr/bin/env bash
# The installation and the image server as separate programs on loopback:
# a headless quorin on the real clock connects to the port its
# data/theStrings.ini names, registers and takes pictures for its whole run,
# and the server sees it leave when it ends. Without a server the
# installation runs all the same.
set -u
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
. "$SOURCE/tests/system/lib/peer.sh"

# No server yet: the connection is refused and the run goes on to its end.
"$BUILD/quorin" --headless --realtime --frames 30 >quorin.txt 2>&1 || fail "quorin without a server ended with $?"

"$SERVER" --port "$port" --interval 0.1 >server.txt 2>&1 &
server=$!
wait_for_line server.txt listening
grep -q "listening on port $port" server.txt || { cat server.txt; fail "the server did not start"; exit $failures; }

"$BUILD/quorin" --headless --realtime --frames 60 >quorin.txt 2>&1 || { cat quorin.txt; fail "quorin ended with $?"; }
wait_for_line server.txt "installation 0 left" 3
grep -q "installation 0 connected from 127.0.0.1" server.txt || fail "the installation did not connect"
grep -Eq "installation 0 registered, pictures go to 127\.0\.0\.1:[0-9]+" server.txt || fail "the installation did not register"
grep -q "installation 0 left" server.txt || fail "the server did not see the installation leave"

kill -TERM "$server"
wait "$server" || fail "the server ended with $? on SIGTERM"
server=""
[ "$failures" -eq 0 ] || cat server.txt
exit $failures
