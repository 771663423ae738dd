#!/usr/bin/env bash
# A headless run that writes no pictures draws nothing, and is otherwise the
# run that draws: the same operator's log, the same sound played, the same
# voice memory and the same bytes sent to the image server as a run with
# --dump, byte for byte.
set -u
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
. "$SOURCE/tests/system/lib/peer.sh"

# A stand-in image server that welcomes each installation and keeps every
# byte an installation sends it, over TCP and UDP, in the file $1.
cat >peer.py <<'PY'
import select, socket, sys
port, out = int(sys.argv[1]), open(sys.argv[2], "wb", buffering=0)
tcp = socket.socket(); tcp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
tcp.bind(("127.0.0.1", port)); tcp.listen(4)
udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); udp.bind(("127.0.0.1", port))
print("listening", flush=True)
clients = []
while True:
    ready, _, _ = select.select([tcp, udp] + clients, [], [])
    for s in ready:
        if s is tcp:
            c, _ = tcp.accept(); c.sendall(b"\xff\xff\x07\x00"); clients.append(c)
        elif s is udp:
            out.write(b"udp " + udp.recv(65536) + b"\n")
        else:
            data = s.recv(65536)
            if not data: clients.remove(s); s.close()
            else: out.write(b"tcp " + data + b"\n")
PY

# One run in a fresh copy of the assets; $1 names it, the rest are options.
run() {
    local name=$1; shift
    rm -rf "run-$name"; mkdir "run-$name"; cp -r data "run-$name/"
    python3 peer.py "$port" "run-$name/sent.bin" >"run-$name/peer.txt" 2>&1 &
    local peer=$!
    wait_for_line "run-$name/peer.txt" listening
    (cd "run-$name" && "$BUILD/quorin" --headless --verbose --frames 400 --voice "$SOURCE/examples/voice.wav" \
        --audio-out played.wav "$@" >out.txt 2>log.txt) || fail "the $name run ended with $?"
    sleep 0.2
    kill "$peer"; wait "$peer" 2>/dev/null
}

run drawn --dump frames
run undrawn
[ "$(ls run-drawn/frames | wc -l)" -eq 400 ] || fail "the drawing run did not dump its 400 frames"
[ -s run-undrawn/data/memory.wav ] || fail "the undrawn run wrote no voice memory"
[ -s run-undrawn/sent.bin ] || fail "the undrawn run sent nothing to the image server"
# The log's lines without their times, which are the wall clock's.
for run in drawn undrawn; do cut -c 25- "run-$run/log.txt" >"run-$run/events.txt"; done
[ "$(grep -c 'visitor:' run-undrawn/events.txt)" -ge 2 ] || fail "the undrawn run logged no visit"
for f in events.txt out.txt played.wav data/memory.wav sent.bin; do
    cmp -s "run-drawn/$f" "run-undrawn/$f" || fail "$f differs between the run that draws and the one that does not"
done
exit $failures
