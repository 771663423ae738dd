#!/usr/bin/env bash
# Measures what a large picture folder costs the image server: the
# processor time it takes, as a share of one core, while it sends pictures
# from a folder of FILES small PNGs to one stand-in installation every two
# seconds, pinned to one core so that runs compare on a shared machine.
# usage: tools/measure-imageserver-folder.sh SERVER_BINARY [FILES] [SECONDS] [CORE]
set -eu
SERVER=$(readlink -f "$1")
FILES=${2:-20000}
SECONDS_TO_MEASURE=${3:-30}
CORE=${4:-5}
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
WORK=$(mktemp -d)
server=""
trap '[ -z "$server" ] || kill "$server" 2>/dev/null; rm -rf "$WORK"' EXIT
cd "$WORK"
mkdir pictures
convert -size 32x32 "xc:rgb(90,10,10)" one.png
python3 - "$FILES" <<'PY'
import shutil, sys
for i in range(int(sys.argv[1])):
    shutil.copyfile("one.png", "pictures/p%d.png" % i)
PY
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
taskset -c "$CORE" "$SERVER" --port "$port" --interval 2 --dir pictures >server.txt 2>&1 &
server=$!
for _ in $(seq 100); do grep -q listening server.txt && break; sleep 0.1; done
python3 "$SOURCE/tests/system/lib/standin_installations.py" 127.0.0.1 "$port" 1 $((SECONDS_TO_MEASURE + 5)) >received.txt &
installation=$!
sleep 5
HZ=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$server/stat"; }
before=$(ticks)
sleep "$SECONDS_TO_MEASURE"
after=$(ticks)
wait "$installation"
python3 -c "print('%d files: %.1f %% of a core over %d s' % ($FILES, 100.0 * ($after - $before) / $HZ / $SECONDS_TO_MEASURE, $SECONDS_TO_MEASURE))"
echo "pictures received: $(awk '{print $2}' received.txt)"
