#!/usr/bin/env bash
# quorin-imageserver as an operator meets it: help, version, bad options, a
# missing folder, a port already taken, time-stamped lines, a quiet idle
# server, a folder whose bitmap header claims 20000 x 20000 pixels, a clean
# end on SIGTERM, and a service on one address that tells the service manager
# it is ready and feeds its watchdog.
set -u
. "$2/tests/system/lib/scratch.sh"
. "$SOURCE/tests/system/lib/notify.sh"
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
expect_status 0 "$SERVER" --version
grep -Eq '^quorin-imageserver [0-9]+\.[0-9]+\.[0-9]+$' out.txt || fail "--version says: $(cat out.txt)"
expect_status 2 "$SERVER" --listen localhost
grep -q "four numbers" err.txt || fail "a --listen name, which would need a look-up, is not refused"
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

# An address that is not this machine's is named as the reason.
expect_status 1 "$SERVER" --port "$port" --listen 192.0.2.1
grep -q "the --listen address is not one of this machine's" err.txt || fail "a foreign --listen address is not explained"

# As a service on one address: the service manager's side gets every notice
# with the time it came.
listen_for_notices "$WORK/notify" notices.txt
NOTIFY_SOCKET="$WORK/notify" WATCHDOG_USEC=2000000 "$SERVER" --port "$port" --listen 127.0.0.2 --dir pictures \
    >service.txt 2>&1 &
first=$!
for _ in $(seq 50); do grep -q "listening" service.txt && break; sleep 0.1; done
connects() { python3 -c 'import socket, sys; socket.create_connection((sys.argv[1], int(sys.argv[2])), timeout=2)' "$@" 2>/dev/null; }
connects 127.0.0.2 "$port" || fail "the server does not answer on its --listen address"
connects 127.0.0.1 "$port" && fail "the server answers on an address other than its --listen one"
sleep 2
kill -TERM "$first"
wait "$first" || fail "the service ended with $? on SIGTERM"
first=""
wait "$NOTIFIER"
grep -q "listening on port $port (TCP and UDP) at 127.0.0.2" service.txt || fail "the address is not logged"
grep -q "sending the pictures of folder pictures: 4 image files" service.txt || fail "the folder is not logged at start"
tail -n 1 service.txt | grep -q "stopped: 0 pictures sent" || fail "the last line is not the end's: $(tail -n 1 service.txt)"
# READY once, first; with a watchdog of 2 s a ping at least every second; STOPPING last.
awk '
    NR == 1 && $2 != "READY=1" { print "first notice: " $2; bad = 1 }
    $2 == "WATCHDOG=1" { if ($1 - last > 1.0) { print "a ping came " $1 - last " s after the last notice"; bad = 1 }; pings++ }
    { last = $1; final = $2 }
    END {
        if (pings < 3) { print "only " pings " pings"; bad = 1 }
        if (final != "STOPPING=1") { print "last notice: " final; bad = 1 }
        exit bad
    }' notices.txt || fail "the service notices are wrong: $(cat notices.txt)"
exit $failures
