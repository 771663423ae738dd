#!/usr/bin/env bash
# quorin-imageserver as an operator meets it: help, bad options, a missing
# folder, a port already taken, and a clean end on SIGTERM.
set -u
BUILD=$(cd "$1" && pwd)
SERVER=$BUILD/tools/imageserver/quorin-imageserver
WORK=$(mktemp -d)
trap 'kill "$first" 2>/dev/null; rm -rf "$WORK"' EXIT
cd "$WORK"
failures=0
fail() { echo "FAIL: $*"; cat err.txt 2>/dev/null; failures=$((failures + 1)); }
expect_status() {
    local expected=$1; shift
    "$@" >out.txt 2>err.txt
    local status=$?
    [ "$status" -eq "$expected" ] || fail "'$*' ended with $status, expected $expected"
}

expect_status 0 "$SERVER" --help
grep -q -- "--interval" out.txt || fail "--help does not list --interval"
expect_status 2 "$SERVER" --bogus
grep -q "usage:" err.txt || fail "a bad option does not print the usage"
expect_status 2 "$SERVER" --port 70000
expect_status 2 "$SERVER" --interval soon
expect_status 1 "$SERVER" --dir "$WORK/missing"
grep -q "missing does not exist" err.txt || fail "a missing folder is not named"

# A free port, from the kernel.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' 2>/dev/null || echo 47123)
"$SERVER" --port "$port" --interval 0.1 >first.txt 2>&1 &
first=$!
for _ in $(seq 50); do grep -q "listening on port $port" first.txt && break; sleep 0.1; done
grep -q "listening on port $port" first.txt || fail "the server did not report its port"
expect_status 1 "$SERVER" --port "$port"
grep -q "already uses it" err.txt || fail "a port in use is not explained"

kill -TERM "$first"
wait "$first"
status=$?
[ "$status" -eq 0 ] || fail "SIGTERM ended the server with $status"
exit $failures
