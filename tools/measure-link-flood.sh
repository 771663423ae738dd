#!/usr/bin/env bash
# Measures what a hostile image server costs the installation: a server on
# loopback that answers the connection with welcomes for slots 1, 2, 3, 1, ...
# as fast as the stream takes them. Prints the installation's processor time,
# its log (lines and bytes) and how many registrations reached the server,
# over a headless run on the real clock of SECONDS.
# usage: tools/measure-link-flood.sh QUORIN_BINARY [SECONDS]
set -eu
QUORIN=$(readlink -f "$1")
SECONDS_TO_MEASURE=${2:-15}
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cp -r "$SOURCE/data" "$WORK/"
cd "$WORK"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf '[IP]\n127.0.0.1\n[Port]\n%s\n' "$port" >data/theStrings.ini

python3 - "$port" "$SECONDS_TO_MEASURE" >flood.txt 2>&1 <<'PY' &
import socket, sys, time
port, seconds = int(sys.argv[1]), float(sys.argv[2])
listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", port))
listener.listen(1)
datagrams = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
datagrams.bind(("127.0.0.1", port))
datagrams.setblocking(False)
connection, _ = listener.accept()
connection.setblocking(False)
welcomes = b"".join(bytes([0xFF, 0xFF, i % 3 + 1, 0]) for i in range(3 * 1024))
sent = registrations = 0
end = time.monotonic() + seconds
while time.monotonic() < end:
    try:
        sent += connection.send(welcomes)
    except BlockingIOError:
        time.sleep(0.0005)
    except OSError:
        break
    try:
        while True:
            datagrams.recvfrom(64)
            registrations += 1
    except BlockingIOError:
        pass
print(f"{sent / seconds / 1e6:.2f} MB/s of welcomes taken, {registrations} registrations")
PY
flood=$!
sleep 0.5
frames=$(awk -v s="$SECONDS_TO_MEASURE" 'BEGIN { print int(s * 1000 / 51) - 10 }')
/usr/bin/time -f "%U %S %e" -o time.txt "$QUORIN" --headless --realtime --verbose --threads 2 --frames "$frames" 2>log.txt
wait "$flood" || true
read -r user system elapsed <time.txt
echo "processor: ${user} s user + ${system} s system in ${elapsed} s"
echo "log: $(wc -l <log.txt) lines, $(stat -c %s log.txt) bytes"
echo "server: $(cat flood.txt)"
