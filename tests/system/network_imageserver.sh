#!/usr/bin/env bash
# quorin-imageserver as an operator meets it: help, bad options, a missing
# folder, a port already taken, time-stamped lines, a quiet idle server, a
# folder whose bitmap header claims 20000 x 20000 pixels, and a clean end on
# SIGTERM.
set -u
. "$2/tests/system/lib/scratch.sh"
SERVER=$BUILD/tools/imageserver/quorin-imageserver
INSTALLATIONS=$SOURCE/tests/system/lib/standin_installations.py
first=""
on_exit '[ -z "$first" ] || kill "$first" 2>/dev/null'
# The shared fail(), and the server's own words on what went wrong.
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
wait_for_line first.txt "listening on port $port"
grep -q "listening on port $port" first.txt || fail "the server did not report its port"
expect_status 1 "$SERVER" --port "$port"
grep -q "already uses it" err.txt || fail "a port in use is not explained"

grep -Eq '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} quorin-imageserver: listening' first.txt ||
    fail "the server's lines carry no time stamp: $(head -1 first.txt)"

# Idle, it sleeps: a handful of wake-ups a second at most (each wake-up is
# about two context switches).
switches() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$1/status"; }
before=$(switches "$first")
sleep 2
after=$(switches "$first")
[ $((after - before)) -le 24 ] || fail "the idle server woke $((after - before)) times in 2 s"

kill -TERM "$first"
wait "$first"
status=$?
first=""
[ "$status" -eq 0 ] || fail "SIGTERM ended the server with $status"

# The peak memory of a server sending a folder's pictures to eight stand-in
# installations, in kB; the pictures each received go to received.txt.
serve_folder() {
    "$SERVER" --port "$port" --interval 0.05 --dir "$1" >served.txt 2>&1 &
    first=$!
    wait_for_line served.txt "listening on port $port"
    python3 "$INSTALLATIONS" 127.0.0.1 "$port" 8 1.5 >received.txt || fail "the stand-in installations failed"
    awk '/^VmHWM/ {print $2}' "/proc/$first/status"
    kill -TERM "$first"
    wait "$first"
    first=""
}
mkdir pictures
for red in 40 120 200; do convert -size 300x200 "xc:rgb($red,10,10)" "pictures/red$red.png"; done
plain=$(serve_folder pictures)
# A bare 54-byte bitmap header claiming 20000 x 20000 pixels of 24 bits.
python3 -c 'import struct, sys; sys.stdout.buffer.write(b"BM" + struct.pack("<IHHIIiiHHIIiiII", 54, 0, 0, 54, 40, 20000, 20000, 1, 24, 0, 0, 0, 0, 0, 0))' >pictures/huge.bmp
[ "$(stat -c %s pictures/huge.bmp)" -eq 54 ] || fail "the crafted header is not 54 bytes"
with_huge=$(serve_folder pictures)
[ $((with_huge - plain)) -lt 4096 ] || fail "the huge header raised the peak memory from $plain kB to $with_huge kB"
grep -q "skipping huge.bmp" served.txt || fail "the huge bitmap was not named"
while read -r slot count _; do
    [ "$count" -ge 15 ] || fail "installation $slot received $count pictures in 1.5 s at 0.05 s"
done <received.txt
exit $failures
