#!/usr/bin/env bash
# Full screen as a venue runs it: on 1280x720 and 1024x768 screens, with a
# window manager and without one (a kiosk session), the window covers the
# screen and the picture fills the largest 4:3 area with black bars beside
# it. Within a second of the window's appearance the title's white veil
# reaches all four corners of that area; after the title the dark scene
# stands in the same place. Each screenshot is held against the frame the
# headless program draws at that time.
set -u
. "$2/tests/system/lib/scratch.sh"
. "$SOURCE/tests/system/lib/xsession.sh"
on_exit stop_x_session

# The title's frames are all alike until its veil starts to lift at frame
# 32, and the empty scene is still from frame 60 on.
mkdir reference
"$QUORIN" --headless --frames 81 --dump reference 2>/dev/null || { echo "the headless run failed"; exit 1; }
TITLE=reference/frame-000010.png
SCENE=reference/frame-000080.png

# The darkest channel of one pixel of a screenshot, 0 to 255.
darkest() { convert "$1" -format "%[fx:int(255*min(p{$2,$3}.r,min(p{$2,$3}.g,p{$2,$3}.b))+0.5)]" info:; }
# The brightest pixel of a region WxH+X+Y.
brightest() { convert "$1" -crop "$2" +repage -colorspace Gray -format '%[fx:int(255*maxima+0.5)]' info:; }
# How far the picture area, brought back to 640x480, is from a frame (0: the same, 1: opposite).
distance() {
    convert "$1" -crop "$2" +repage -resize '640x480!' area.png
    compare -metric RMSE area.png "$3" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p'
}

# How far the picture area of $1 is from the frame $3 scaled up to it with the filter $4.
scaled_distance() {
    convert "$1" -crop "$2" +repage area.png
    convert "$3" -filter "$4" -resize "${2%%+*}!" scaled.png
    compare -metric RMSE area.png scaled.png null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p'
}

# The bars beside (or above and below) the picture area of $1 are black.
check_bars() {
    if [ "$x" -gt 0 ]; then
        [ "$(brightest "$1" "${x}x${height}+0+0")" -le 8 ] || fail "$what: the left bar of $1 is not black"
        [ "$(brightest "$1" "${x}x${height}+$((x + w))+0")" -le 8 ] || fail "$what: the right bar of $1 is not black"
    fi
    if [ "$y" -gt 0 ]; then
        [ "$(brightest "$1" "${width}x${y}+0+0")" -le 8 ] || fail "$what: the top bar of $1 is not black"
        [ "$(brightest "$1" "${width}x${y}+0+$((y + h))")" -le 8 ] || fail "$what: the bottom bar of $1 is not black"
    fi
}

check_screen() {
    local size=$1 manager=$2 width=${1%x*} height=${1#*x}
    local w h x y area d
    if [ $((width * 3)) -le $((height * 4)) ]; then
        w=$width; h=$((width * 3 / 4))
    else
        h=$height; w=$((height * 4 / 3))
    fi
    x=$(((width - w) / 2)); y=$(((height - h) / 2))
    area="${w}x${h}+${x}+${y}"
    local what="$size, window manager $manager"

    start_x_session "$size" "$manager" || { fail "$what: no X session"; return; }
    ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" SDL_AUDIODRIVER=dummy "$QUORIN" 2>stderr.txt &
    local pid=$!
    if ! wait_for_window Quorin 60 >/dev/null; then
        fail "$what: no window titled Quorin appeared: $(tail -n1 stderr.txt)"
        kill "$pid"; stop_x_session; return
    fi
    sleep 0.8
    import -window root PNG24:title.png
    sleep 3.5
    import -window root PNG24:scene.png
    kill "$pid"; wait "$pid" 2>/dev/null
    stop_x_session

    local corner
    for corner in "$((x + 2)) $((y + 2))" "$((x + w - 3)) $((y + 2))" "$((x + 2)) $((y + h - 3))" \
                  "$((x + w - 3)) $((y + h - 3))"; do
        # shellcheck disable=SC2086
        [ "$(darkest title.png $corner)" -ge 235 ] || fail "$what: the title's veil does not reach the corner ($corner)"
    done
    check_bars title.png; check_bars scene.png
    local dt
    dt=$(distance title.png "$area" "$TITLE")
    awk -v d="$dt" 'BEGIN { exit !(d < 0.05) }' || fail "$what: the title is not the title's frame (distance $dt)"
    # Smooth scaling: the title's strokes are nearer their filtered
    # enlargement than the blocky one.
    local linear point
    linear=$(scaled_distance title.png "$area" "$TITLE" Triangle)
    point=$(scaled_distance title.png "$area" "$TITLE" Point)
    awk -v l="$linear" -v p="$point" 'BEGIN { exit !(l < p) }' ||
        fail "$what: the title is scaled without filtering (distance $linear to the filtered, $point to the blocky)"
    d=$(distance scene.png "$area" "$SCENE")
    awk -v d="$d" 'BEGIN { exit !(d < 0.02) }' || fail "$what: the scene is not the scene's frame (distance $d)"
    echo "$what: picture $area, distances $dt (title) and $d (scene); filtered $linear, blocky $point"
}

for size in 1280x720 1024x768; do
    for manager in openbox none; do
        check_screen "$size" "$manager"
    done
done
exit $failures
