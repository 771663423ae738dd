#!/usr/bin/env bash
# A Wayland kiosk session (cage, headless, drawing in software): the window
# has no surface of its own, so the program says so in one line and scales
# through SDL's renderer; it names the Wayland display, not the X server the
# session runs beside it; and its full-screen picture reaches the screen.
set -u
. "$2/tests/system/lib/scratch.sh"

FALLBACK="the picture is scaled through SDL's renderer"
for tool in cage grim Xwayland; do
    if ! command -v "$tool" >/dev/null; then
        [ "${CI:-}" = true ] && { fail "$tool is missing (tools/install-deps.sh installs it)"; exit $failures; }
        skip "$tool is missing (tools/install-deps.sh installs it)"
    fi
done

# cage refuses to run as root: as root the session runs as nobody, who is
# given this folder and a copy of the program.
cp "$QUORIN" "$WORK/quorin"
mkdir -m 700 "$WORK/runtime"
AS_USER=()
if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody: "$WORK"
    chmod 755 "$WORK"
    AS_USER=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

# What runs inside the session: the program, and a screenshot every fifth
# of a second while it runs.
cat >session.sh <<'EOF'
#!/bin/sh
echo "$WAYLAND_DISPLAY" >wayland-display.txt
SDL_VIDEODRIVER=wayland SDL_AUDIODRIVER=dummy ./quorin --frames 200 2>stderr.txt &
pid=$!
shot=0
while kill -0 $pid 2>/dev/null; do
    sleep 0.2
    shot=$((shot + 1))
    grim "shot-$shot.png" 2>/dev/null
done
wait $pid
echo $? >status.txt
EOF
chmod 755 session.sh

ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" XDG_RUNTIME_DIR="$WORK/runtime" HOME="$WORK" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    timeout 120 "${AS_USER[@]}" cage -- ./session.sh >cage.txt 2>&1
[ -s status.txt ] || { fail "the session did not run the program: $(tail -n2 cage.txt)"; exit $failures; }

[ "$(cat status.txt)" = 0 ] || fail "the program ended with status $(cat status.txt): $(tail -n1 stderr.txt)"
lines=$(grep -cF "$FALLBACK" stderr.txt)
[ "$lines" -eq 1 ] || fail "$lines log lines tell of SDL's renderer, not one"
grep -F "$FALLBACK" stderr.txt | grep -q "the wayland video driver" ||
    fail "the log line does not name the Wayland driver: $(grep -F "$FALLBACK" stderr.txt)"
grep -qF "display \"$(cat wayland-display.txt)\", monitor 0" stderr.txt ||
    fail "the log does not name the Wayland display $(cat wayland-display.txt): $(grep -F 'display "' stderr.txt)"

# The headless output shows a new picture only now and then (each second
# cage logs a failed output test): the title's white veil is seen at some
# brightness, in one shot at least.
brightest=0
for shot in shot-*.png; do
    [ -s "$shot" ] || continue
    level=$(convert "$shot" -colorspace Gray -format '%[fx:int(255*maxima+0.5)]' info:)
    [ "$level" -gt "$brightest" ] && brightest=$level
done
[ "$brightest" -ge 100 ] || fail "the screen shows no picture (brightest $brightest in $(ls shot-*.png 2>/dev/null | wc -l) shots)"
echo "full screen on cage: $(grep -F "$FALLBACK" stderr.txt | cut -d' ' -f3-); brightest $brightest"
exit $failures
