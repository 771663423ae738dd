#!/usr/bin/env bash
# Hostile clients cannot stop the piece or the server: a status port that is
# taken ends start-up with status 1 and a line naming it; then, while 1,000
# connections a second for 10 s, idle connections and a slow-drip client
# come at both status pages, the installation's frames stay on time, the
# image server goes on sending, the drip client is dropped, and both pages
# answer afterwards, holding no more descriptors than before.
set -u
. "$2/tests/system/lib/scratch.sh"
. "$SOURCE/tests/system/lib/status.sh"
SERVER=$BUILD/tools/imageserver/quorin-imageserver

# A port already taken by another program, and addresses that are no
# addresses.
taken=$(free_port)
python3 -c 'import socket, sys, time; s = socket.socket(); s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(); time.sleep(30)' \
    "$taken" &
holder=$!
on_exit 'kill "$holder" 2>/dev/null'
sleep 0.5
"$QUORIN" --headless --status "$taken" --frames 10 >out.txt 2>err.txt
[ $? -eq 1 ] || fail "a taken status port did not end the installation's start-up with status 1"
tail -1 err.txt | grep -q "127.0.0.1:$taken: Address already in use" || fail "the installation's last line: $(tail -1 err.txt)"
"$SERVER" --port "$(free_port)" --status "$taken" >out.txt 2>err.txt
[ $? -eq 1 ] || fail "a taken status port did not end the image server's start-up with status 1"
tail -1 err.txt | grep -q "127.0.0.1:$taken: Address already in use" || fail "the server's last line: $(tail -1 err.txt)"
for bad in example.org:80 70000 "1.2.3.4:"; do
    "$QUORIN" --headless --status "$bad" --frames 1 >/dev/null 2>&1
    [ $? -eq 2 ] || fail "--status $bad is not a bad command line for the installation"
    "$SERVER" --status "$bad" >/dev/null 2>&1
    [ $? -eq 2 ] || fail "--status $bad is not a bad command line for the image server"
done
kill "$holder"

start_room --frames 20000
wait_for_status "$installation_status" 's["image_link"]["connected"] and s["frames"]["drawn"] > 100' 30 ||
    fail "the installation did not get going: $(tail -3 quorin.txt)"

# counts: frames, frames within 25 ms of their time, pictures sent and received.
counts() {
    echo "$(metric "$installation_status" quorin_frames_total)" \
        "$(metric "$installation_status" 'quorin_frame_lateness_seconds_bucket{le="0.025"}')" \
        "$(metric "$server_status" quorin_imageserver_pictures_sent_total)" \
        "$(metric "$installation_status" quorin_pictures_received_total)"
}
descriptors() { ls "/proc/$1/fd" | wc -l; }
read -r frames0 ontime0 sent0 received0 < <(counts)
installation_fds=$(descriptors "$installation")
server_fds=$(descriptors "$server")
start=$(date +%s.%N)
read -r made refused kept < <(python3 "$SOURCE/tests/system/lib/hostile_clients.py" "$installation_status" \
    "$server_status" --seconds 10 --rate 1000)
end=$(date +%s.%N)
# The idle and drip clients are dropped after their 10 s; the pages answer.
wait_for_status "$installation_status" 'True' 10 || fail "the installation's page no longer answers"
wait_for_status "$server_status" 'True' 10 || fail "the server's page no longer answers"
read -r frames1 ontime1 sent1 received1 < <(counts)
# Every connection of the attack is closed again: no descriptor is left.
sleep 1
[ "$(descriptors "$installation")" -le $((installation_fds + 1)) ] ||
    fail "the installation holds $(descriptors "$installation") descriptors after the attack, $installation_fds before"
[ "$(descriptors "$server")" -le $((server_fds + 1)) ] ||
    fail "the server holds $(descriptors "$server") descriptors after the attack, $server_fds before"
kill -0 "$installation" 2>/dev/null || fail "the installation ended under the attack"
kill -0 "$server" 2>/dev/null || fail "the image server ended under the attack"

echo "attack: $made connections made, $refused refused, the drip client kept $kept s"
[ "$made" -ge 8000 ] || fail "only $made connections were made in 10 s"
awk -v k="$kept" 'BEGIN { exit !(k >= 8 && k <= 15) }' || fail "the drip client was kept $kept s"
awk -v f0="$frames0" -v f1="$frames1" -v o0="$ontime0" -v o1="$ontime1" -v a="$start" -v b="$end" -v s0="$sent0" \
    -v s1="$sent1" -v r0="$received0" -v r1="$received1" 'BEGIN {
        seconds = b - a; frames = f1 - f0
        printf "frames %d in %.1f s (%d expected), %d within 25 ms; pictures sent %d, received %d\n",
               frames, seconds, seconds / 0.051, o1 - o0, s1 - s0, r1 - r0
        bad = 0
        if (frames < 0.9 * seconds / 0.051) { print "FAIL: frames fell behind"; bad = 1 }
        if (o1 - o0 < 0.98 * frames) { print "FAIL: frames came late"; bad = 1 }
        if (s1 - s0 < 0.8 * seconds / 0.2) { print "FAIL: the server stopped sending"; bad = 1 }
        if (r1 - r0 < 0.8 * seconds / 0.2) { print "FAIL: the installation stopped receiving"; bad = 1 }
        exit bad
    }' || failures=$((failures + 1))
exit $failures
