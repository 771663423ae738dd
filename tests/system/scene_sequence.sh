#!/usr/bin/env bash
# The event sequence, headless, where frame numbers are exact: the title's 49
# frames and their fade, Escape in the title, Escape in the interaction and
# the 97 finishing frames, and start-up with assets missing.
set -u
source "$(dirname "$0")/lib/scratch.sh"

# A fresh copy of the default assets in a directory of its own.
fresh_dir() {
    local dir=$WORK/$1
    mkdir -p "$dir"
    cp -r "$SOURCE/data" "$dir/"
    echo "$dir"
}

frames_in() { ls "$1" | grep -c '^frame-.*\.png$'; }

# Red channel of the top-left pixel of frame $2 in folder $1: the sky there is
# black, so it shows the veil's opacity.
corner() { convert "$1/$(printf 'frame-%06d.png' "$2")" -format '%[fx:int(255*p{0,0}.r+0.5)]' info:; }

near() { [ $(( $1 > $2 ? $1 - $2 : $2 - $1 )) -le 1 ]; }

run() {
    local dir=$1; shift
    (cd "$dir" && "$QUORIN" --headless "$@" >out.txt 2>err.txt)
}

# Escape held during the title closes the window in that frame.
dir=$(fresh_dir title-escape)
run "$dir" --escape-at 10 --dump "$dir/frames" || fail "escape in the title: status $?"
[ "$(frames_in "$dir/frames")" -eq 11 ] || fail "escape in the title at frame 10 left $(frames_in "$dir/frames") frames, expected 11"

# Escape in the interaction: 97 finishing frames, then status 0.
dir=$(fresh_dir finish)
run "$dir" --escape-at 60 --dump "$dir/frames" || fail "escape in the interaction: status $?"
[ "$(frames_in "$dir/frames")" -eq 158 ] || fail "escape at frame 60 left $(frames_in "$dir/frames") frames, expected 158"

# The title veil: opaque up to count 32, down a sixteenth a frame, gone at 48.
for pair in 0:255 32:255 33:239 40:127 47:15 48:0 49:0; do
    n=${pair%%:*} want=${pair##*:}
    got=$(corner "$dir/frames" "$n")
    near "$got" "$want" || fail "title frame $n: veil $got, expected $want"
done
# The finishing veil: frames 61 to 157 carry counts 0 to 96.
for pair in 0:0 1:2 2:5 48:127 95:252 96:255; do
    n=${pair%%:*} want=${pair##*:}
    got=$(corner "$dir/frames" $((61 + n)))
    near "$got" "$want" || fail "finishing frame $n: veil $got, expected $want"
done
[ "$(corner "$dir/frames" 60)" -eq 0 ] || fail "the frame that saw Escape is veiled"

# Over the opaque veil, the title at (192, 112) and the credit at (384, 416)
# are their images on white, texel for texel.
same_as_on_white() {
    local frame=$1 geometry=$2 image=$3
    convert "$dir/frames/$(printf 'frame-%06d.png' "$frame")" -crop "$geometry" +repage "$WORK/shown.png"
    convert "$SOURCE/data/$image" -background white -flatten "$WORK/expected.png"
    [ "$(compare -metric AE -fuzz 1% "$WORK/shown.png" "$WORK/expected.png" null: 2>&1)" = 0 ]
}
same_as_on_white 0 256x256+192+112 title.png || fail "the title is not shown as drawn at (192, 112)"
same_as_on_white 157 256x64+384+416 CopyRight.png || fail "the credit is not shown as drawn at (384, 416)"

# Required assets: start-up fails with status 1, the file named last on stderr.
for name in title.png CopyRight.png light1.bmp light2.bmp logo.x; do
    dir=$(fresh_dir "missing-$name")
    rm "$dir/data/$name"
    run "$dir" --frames 3
    status=$?
    [ "$status" -eq 1 ] || fail "without data/$name: status $status, expected 1"
    tail -n1 "$dir/err.txt" | grep -qF "data/$name (missing)" || fail "without data/$name: last line '$(tail -n1 "$dir/err.txt")'"
done
# Optional assets: the program runs without them.
for name in logo.bmp ground.bmp; do
    dir=$(fresh_dir "missing-$name")
    rm "$dir/data/$name"
    run "$dir" --frames 3 || fail "without data/$name: status $?, expected 0"
done
exit $failures
