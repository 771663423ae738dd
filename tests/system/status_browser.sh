#!/usr/bin/env bash
# The status page in a real browser: Debian's chromium, headless, loads the
# page of a running installation that a test voice has visited, linked to an
# image server. The DOM, after the page's script ran, shows the state and the
# visitor; a screenshot shows the live picture, not a blank or broken image;
# the image server's page shows the installation and the pictures sent.
set -u
. "$2/tests/system/lib/scratch.sh"
. "$SOURCE/tests/system/lib/status.sh"
command -v chromium >/dev/null || { echo "FAIL: chromium is missing (tools/install-deps.sh installs it)"; exit 1; }

start_room --voice "$SOURCE/examples/voice.wav" --voice-start 1 --frames 4000
port=$installation_status
wait_for_status "$port" 's["visitors"]["total"] >= 1' 60 || fail "no visitor on /status.json: $(tail -3 quorin.txt)"

page=http://127.0.0.1:$port/
browse --virtual-time-budget=3000 --dump-dom "$page" >dom.html
grep -Eq 'id="state" data-state="(listening|growing|showing|dissolving|resting|waiting)">[a-z]' dom.html ||
    fail "the page shows no state of a visit: $(grep -o 'id="state"[^<]*' dom.html)"
grep -Eq 'id="visitors-total">[1-9]' dom.html || fail "the page counts no visitor: $(grep -o 'id="visitors-total"[^<]*' dom.html)"
grep -q 'id="frame"' dom.html || fail "the page has no picture"
grep -Eq '<img[^>]*class="broken"' dom.html && fail "the picture did not load"

# The picture's box begins at (23, 137) of a 1280-wide window: its inside
# holds the scene (ground and tree), not one flat colour and not the icon of
# a broken image.
browse --window-size=1280,1000 --virtual-time-budget=3000 --screenshot="$WORK/shot.png" "$page" >/dev/null
[ -s shot.png ] || fail "chromium wrote no screenshot: $(tail -3 browser.txt)"
read -r colours deviation < <(convert shot.png -crop 560x400+63+177 +repage -format '%k %[fx:standard_deviation]\n' info:)
[ "${colours:-0}" -gt 500 ] || fail "the live picture has $colours colours: blank or broken"
awk -v d="${deviation:-0}" 'BEGIN { exit !(d > 0.01) }' || fail "the live picture is flat (deviation $deviation)"
browse --virtual-time-budget=3000 --dump-dom "http://127.0.0.1:$server_status/" >server.html
grep -Eq 'id="registered">1<' server.html || fail "the server's page shows no registered installation"
grep -Eq '<td>0</td><td>127\.0\.0\.1:[0-9]+</td><td>yes</td>' server.html ||
    fail "the server's page does not list installation 0: $(grep -o '<table id="installations">.*</table>' server.html)"
grep -Eq 'id="sent">[1-9]' server.html || fail "the server's page shows no picture sent"
exit $failures
