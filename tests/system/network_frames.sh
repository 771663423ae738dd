#!/usr/bin/env bash
# The pictures on screen, end to end: the image server sends a solid green
# picture from a folder to a headless quorin on the real clock, whose dumped
# frames show each picture enter above the top edge, sink 4 pixels a frame
# and fade out by half height, with a floating image's opacity and tint.
set -u
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
. "$SOURCE/tests/system/lib/peer.sh"

# Bounding box of clearly green pixels above the ground: "1 WxH+X+Y", or "0 ...".
green_mask() {
    convert "$1" -crop 640x300+0+0 +repage -separate -delete 2 -compose minus_dst -composite -threshold 10% \
        -format '%[fx:mean>0] %@' info: 2>/dev/null
}
# The green byte of one pixel.
green_at() { convert "$1" -format "%[fx:int(255*p{$2,$3}.g+0.5)]" info:; }
frame() { printf 'frames/frame-%06d.png' "$1"; }

mkdir pictures frames
convert -size 64x64 xc:'rgb(0,255,0)' pictures/green.png
"$SERVER" --port "$port" --interval 0.2 --dir pictures >server.txt 2>&1 &
server=$!
wait_for_line server.txt listening
"$BUILD/quorin" --headless --realtime --frames 200 --dump frames >quorin.txt 2>&1 || fail "quorin with --dump ended with $?"
kill -TERM "$server"; wait "$server"; server=""

first=""
for f in $(seq 49 100); do
    read -r seen box < <(green_mask "$(frame "$f")")
    if [ "$seen" = 1 ]; then first=$f; break; fi
done
if [ -z "$first" ]; then
    fail "no picture appeared in frames 49 to 100"
else
    read -r _ box < <(green_mask "$(frame "$first")")
    [[ "$box" =~ ^128x4\+([0-9]+)\+0$ ]] || fail "a new image shows its 4 bottom rows at the top, not $box"
    x=${BASH_REMATCH[1]}
    for k in 5 10; do
        read -r _ box < <(green_mask "$(frame $((first + k)))")
        [ "$box" = "128x$((4 + 4 * k))+$x+0" ] || fail "frame +$k: the image did not sink 4 pixels a frame ($box)"
    done
    # Opacity 127 down to 0 at half height, times the tint's green (0xE8).
    for k in 40 55 70 80 89; do
        top=$((4 * k - 116))
        opacity=$(( (240 - top) * 255 / 240 )); [ $opacity -lt 0 ] && opacity=0
        expected=$(( 232 * (opacity / 2) / 255 ))
        got=$(green_at "$(frame $((first + k)))" $((x + 64)) $((top + 60)))
        [ $(( got - expected )) -le 3 ] && [ $(( expected - got )) -le 3 ] ||
            fail "frame +$k, image top at $top: green $got, expected about $expected"
    done
fi
exit $failures
