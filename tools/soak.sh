#!/usr/bin/env bash
# A long headless run of many visitors, to see that nothing grows: the
# program hears a round of varied voices (tools/voicegen --visitors) again
# and again for CYCLES visitor cycles, draws every frame (into a contact
# sheet) and takes pictures from an image server on loopback, and the
# resident memory, the open file descriptors and the voice memory files are
# read while it runs. The figures after two rounds of voices and at the end
# are printed; the run fails if memory grew by more than a few percent,
# if a descriptor or a voice memory file was left behind, if the image link
# never registered, or if the program did not end well.
#
# usage: tools/soak.sh CYCLES [BUILD_DIR]
set -eu
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
CYCLES=${1:?usage: tools/soak.sh CYCLES [BUILD_DIR]}
BUILD=$(cd "${2:-$SOURCE/build/release}" && pwd)
WORK=$(mktemp -d)
pid="" server=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; [ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$WORK"' EXIT
cp -r "$SOURCE/data" "$WORK/data"
mkdir -m 700 "$WORK/run"
cd "$WORK"

# The image server, sending a picture of its own every 50 ms of real time.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf '[IP]\r\n127.0.0.1\r\n[Port]\r\n%s\r\n' "$port" > data/theStrings.ini
"$BUILD/tools/imageserver/quorin-imageserver" --port "$port" --interval 0.05 2>server.txt &
server=$!
for _ in $(seq 50); do grep -q listening server.txt && break; sleep 0.1; done

# "PATH: S s at R samples per second, N visitors"
made=$("$BUILD/tools/voicegen/quorin-voicegen" --visitors visitors.wav)
round=$(echo "$made" | sed -E 's/.*: ([0-9.]+) s .*/\1/')
visitors=$(echo "$made" | sed -E 's/.* ([0-9]+) visitors?$/\1/')
rounds=$(( (CYCLES + visitors - 1) / visitors ))
frames=$(awk -v r="$round" -v n="$rounds" 'BEGIN { printf "%d", (3 + r * n) * 1000 / 51 + 1 }')
echo "soak: $CYCLES cycles: $rounds rounds of $visitors visitors ($round s each), $frames frames"

# The voice memory's fallback names land in the runtime folder.
XDG_RUNTIME_DIR=$WORK/run "$BUILD/quorin" --headless --verbose --frames "$frames" --voice visitors.wav \
    --voice-start 3 --voice-repeat "$round" --sheet sheet.png 2>log.txt &
pid=$!
memory_files() { find "$WORK/data" "$WORK/run" -name '*.wav' | wc -l; }
sample() {
    local rss fds
    rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status" 2>/dev/null) || return 1
    fds=$(ls "/proc/$pid/fd" 2>/dev/null | wc -l)
    [ -n "$rss" ] && echo "$rss $fds $(memory_files)"
}
# Two rounds, or half the run when that is shorter.
settled=$((2 * visitors))
[ $((CYCLES / 2)) -lt "$settled" ] && settled=$((CYCLES / 2 > 0 ? CYCLES / 2 : 1))
first="" last="" started=$(date +%s)
while kill -0 "$pid" 2>/dev/null; do
    now=$(sample) || break
    # The first figures are taken once two rounds of the voices have run:
    # start-up's allocations, the first voice memory, the largest tree's
    # drawing (what the renderer keeps grows to the busiest frame) and the
    # floating pictures' textures are at their full size by then.
    if [ -z "$first" ] && [ "$(grep -c "cycle over" log.txt)" -ge "$settled" ]; then first=$now; fi
    [ -n "$now" ] && last=$now
    sleep 1
done
status=0
wait "$pid" || status=$?
pid=""
elapsed=$(( $(date +%s) - started ))
cycles=$(grep -c "cycle over" log.txt || true)
echo "soak: status $status after $elapsed s; $cycles cycles logged"
if [ "$status" -ne 0 ] || [ -z "$first" ] || [ -z "$last" ]; then
    echo "soak: FAILED: the run did not end well or never finished a cycle; its log ends:"
    tail -n 5 log.txt
    exit 1
fi
read -r rss0 fds0 files0 <<<"$first"
read -r rss1 fds1 files1 <<<"$last"
echo "soak: resident memory ${rss0} kB -> ${rss1} kB; descriptors $fds0 -> $fds1; voice memory files $files0 -> $files1"
failed=0
if [ "$rss1" -gt $(( rss0 + rss0 / 20 + 2048 )) ]; then echo "soak: FAILED: memory grew"; failed=1; fi
if [ "$fds1" -gt "$fds0" ]; then echo "soak: FAILED: descriptors were left open"; failed=1; fi
if [ "$files1" -gt "$files0" ]; then echo "soak: FAILED: voice memory files were left behind"; failed=1; fi
if [ "$cycles" -lt "$CYCLES" ]; then echo "soak: FAILED: only $cycles of $CYCLES cycles ran"; failed=1; fi
if ! grep -q "image link: registered" log.txt; then echo "soak: FAILED: the image link never registered"; failed=1; fi
if [ ! -s sheet.png ]; then echo "soak: FAILED: no contact sheet of the frames drawn"; failed=1; fi
exit $failed
