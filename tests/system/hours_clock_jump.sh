#!/usr/bin/env bash
# The wall clock jumps under the running program (as NTP sets it after a
# cold start): faketime reads the time from a file the test rewrites, while
# the frame clock stays the real, steady one. A jump past the closing closes
# the piece at once (nobody is visiting), a jump back into the hours opens
# it again, each within a second. The status page follows: /metrics has
# quorin_open 0 and 1, /status.json the state and the opening time, and the
# page in a browser shows it closed until then. The image link stays
# connected while closed, and pictures keep coming.
set -u
. "$2/tests/system/lib/scratch.sh"
. "$SOURCE/tests/system/lib/status.sh"
command -v chromium >/dev/null || { echo "FAIL: chromium is missing (tools/install-deps.sh installs it)"; exit 1; }
export TZ=UTC
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
faketime_lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -n1)
[ -n "$faketime_lib" ] || { echo "libfaketime is not installed"; exit 1; }

pictures=$(free_port)
printf '[IP]\n127.0.0.1\n[Port]\n%s\n' "$pictures" >data/theStrings.ini
"$BUILD/tools/imageserver/quorin-imageserver" --port "$pictures" --interval 0.2 2>server.txt &
server=$!
on_exit 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null'
echo "@2026-12-18 17:10:00" >clock.txt
port=$(free_port)
LD_PRELOAD=$faketime_lib FAKETIME_TIMESTAMP_FILE=$WORK/clock.txt FAKETIME_NO_CACHE=1 FAKETIME_DONT_FAKE_MONOTONIC=1 \
    "$QUORIN" --headless --realtime --verbose --hours "17:00-18:00" --frames 130 --status "$port" \
    --reconnect 2>log.txt &
pid=$!
wait_for_line log.txt "quorin: open \(closes 18:00\)$" 5 || fail "the start inside the hours is not told: $(cat log.txt)"
wait_for_status "$port" 's["state"] != "closed" and s["closes_at"] is not None' 5 ||
    fail "the status does not tell the closing: $(status_value "$port" 's')"
[ "$(metric "$port" quorin_open)" = 1 ] || fail "quorin_open is not 1 while open"
# After the title (2.5 s), the clock jumps forward past the closing.
sleep 3
echo "@2026-12-18 19:30:00" >clock.txt
wait_for_line log.txt "quorin: closed \(opens sat 17:00\)$" 3 || fail "the jump forward did not close: $(cat log.txt)"
# Saturday 19 December 2026, 17:00 UTC.
wait_for_status "$port" 's["state"] == "closed" and s["opens_at"] == 1797699600000' 3 ||
    fail "the status does not tell the opening: $(status_value "$port" 's["state"], s["opens_at"]')"
[ "$(metric "$port" quorin_open)" = 0 ] || fail "quorin_open is not 0 while closed"
received=$(status_value "$port" 's["image_link"]["pictures_received"]')
wait_for_status "$port" 's["image_link"]["connected"] and s["image_link"]["pictures_received"] > '"${received:-0}" 3 ||
    fail "the image link does not go on while closed: $(status_value "$port" 's["image_link"]')"
browse --virtual-time-budget=2000 --dump-dom "http://127.0.0.1:$port/" >dom.html
grep -q 'id="state" data-state="closed">closed<' dom.html || fail "the page does not show it closed: $(grep -o 'id="state"[^<]*' dom.html)"
grep -Eq 'id="hours">until [^<]*2026' dom.html || fail "the page does not show until when: $(grep -o 'id="hours"[^<]*' dom.html)"
echo "@2026-12-18 17:20:00" >clock.txt
wait_for_line log.txt "2026-12-18 17:2.* quorin: open \(closes 18:00\)$" 3 || fail "the jump back did not open: $(cat log.txt)"
wait_for_status "$port" 's["state"] != "closed"' 3 || fail "the status stays closed"
[ "$(metric "$port" quorin_open)" = 1 ] || fail "quorin_open is not 1 after the opening"
wait "$pid" || fail "the run ended with status $?: $(tail -n3 log.txt)"
[ "$(grep -c "quorin: closed" log.txt)" -eq 1 ] || fail "not closed exactly once: $(cat log.txt)"
exit $failures
