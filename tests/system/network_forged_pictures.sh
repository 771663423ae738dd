#!/usr/bin/env bash
# Pictures forged from the server's host: while the image server sends a
# red picture twice a second, another program on its host sends green
# pictures to the installation's datagram endpoint, a hundred a second, from
# ports of its own. The headless installation on the real clock shows the
# server's red pictures and never a green one.
set -u
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
. "$SOURCE/tests/system/lib/peer.sh"
forger=""
on_exit '[ -n "$forger" ] && kill "$forger" 2>/dev/null'

# Whether clearly red (or green) pixels show above the ground: 1 or 0.
colour_seen() {
    local swap=()
    [ "$2" = red ] && swap=(-swap 0,1)
    convert "$1" -crop 640x300+0+0 +repage -separate -delete 2 "${swap[@]}" -compose minus_dst -composite \
        -threshold 10% -format '%[fx:mean>0]' info: 2>/dev/null
}

mkdir pictures frames
convert -size 64x64 xc:'rgb(255,0,0)' pictures/red.png
"$SERVER" --port "$port" --interval 0.5 --dir pictures >server.txt 2>&1 &
server=$!
wait_for_line server.txt listening || fail "the server did not start"
"$QUORIN" --headless --realtime --frames 180 --dump frames >quorin.txt 2>&1 &
quorin=$!
wait_for_line server.txt "pictures go to" 10 || fail "the installation did not register"
endpoint=$(grep -oE 'pictures go to [0-9.]+:[0-9]+' server.txt | head -n1 | awk '{ print $4 }')
python3 - "${endpoint%:*}" "${endpoint#*:}" <<'PY' &
import socket, sys, time
green = bytes([0, 255, 0]) * (128 * 128)
to = (sys.argv[1], int(sys.argv[2]))
while True:
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sender.bind(("127.0.0.1", 0))
    sender.sendto(green, to)
    sender.close()
    time.sleep(0.01)
PY
forger=$!
wait "$quorin" || fail "quorin ended with $?: $(cat quorin.txt)"
kill "$forger"; wait "$forger" 2>/dev/null; forger=""

red=0
for f in $(seq 60 5 179); do
    file=$(printf 'frames/frame-%06d.png' "$f")
    [ "$(colour_seen "$file" green)" = 1 ] && { fail "a forged green picture is on screen in frame $f"; break; }
    [ "$(colour_seen "$file" red)" = 1 ] && red=$((red + 1))
done
[ "$red" -gt 0 ] || fail "none of the server's red pictures was shown"
[ "$failures" -eq 0 ] && echo "network_forged_pictures: passed"
exit $failures
