#!/usr/bin/env bash
# The image server under attack on loopback: through each attack two
# stand-in installations keep getting a picture every interval. The attacks:
# a connection that sends without end, accepts failing for want of
# descriptors, decoding bombs in the folder, forged registrations, and
# connections that hold every slot without registering. SIGTERM ends the
# server within a second while it decodes a bomb.
#
# ATTACK_SECONDS and ATTACK_INTERVAL (default 4 and 0.2) lengthen a run for
# measuring; SERVER_UNDER_TEST runs another build of the server;
# REAL_INSTALLATIONS=1 measures with two headless quorin programs instead of
# the stand-ins, counting the pictures they receive with strace. Each attack
# prints one line: the pictures each installation got, of those expected,
# and the share of a core the server took meanwhile.
set -u
. "$2/tests/system/lib/scratch.sh"
SERVER=${SERVER_UNDER_TEST:-$BUILD/tools/imageserver/quorin-imageserver}
LIB=$SOURCE/tests/system/lib
SECONDS_EACH=${ATTACK_SECONDS:-4}
INTERVAL=${ATTACK_INTERVAL:-0.2}
server=""
attacker=""
on_exit '[ -z "$attacker" ] || kill "$attacker" 2>/dev/null; [ -z "$server" ] || kill -9 "$server" 2>/dev/null'

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

# Starts the server with the given options; a first option "limited" gives
# it only five descriptors beyond what it opens at start.
start_server() {
    local launch=()
    if [ "${1:-}" = limited ]; then
        shift
        launch=(python3 -c 'import os, resource, sys
os.closerange(3, 65536)
resource.setrlimit(resource.RLIMIT_NOFILE, (12, 12))
os.execv(sys.argv[1], sys.argv[1:])')
    fi
    "${launch[@]}" "$SERVER" --port "$port" --interval "$INTERVAL" "$@" >server.txt 2>&1 &
    server=$!
    for _ in $(seq 100); do grep -q "listening on port $port" server.txt && return 0; sleep 0.05; done
    fail "the server did not start: $(cat server.txt)"
    return 1
}

# The server's processor time so far, in clock ticks.
server_ticks() { awk '{print $14 + $15}' "/proc/$server/stat"; }

stop_server() {
    kill -TERM "$server"
    wait "$server" || fail "$1: the server ended with $? on SIGTERM"
    server=""
}

# Two installations take pictures for SECONDS; one line each: its slot (or
# number) and the pictures it got.
count_pictures() {
    if [ -z "${REAL_INSTALLATIONS:-}" ]; then
        python3 "$LIB/standin_installations.py" 127.0.0.1 "$port" 2 "$1"
        return
    fi
    printf '[IP]\r\n127.0.0.1\r\n[Port]\r\n%s\r\n' "$port" >data/theStrings.ini
    local frames
    frames=$(python3 -c "print(int($1 * 20))")
    for n in 0 1; do
        strace -f -e trace=recvmsg -o "trace$n.txt" "$QUORIN" --headless --realtime --frames "$frames" >/dev/null 2>&1 &
    done
    wait
    for n in 0 1; do echo "$n $(grep -c "recvmsg(.*= 49152$" "trace$n.txt")"; done
}

# Two installations count their pictures for the attack's time; the attack
# ($@) starts once they have registered, or, with "first", before they come.
under_attack() {
    local name=$1 order=$2
    shift 2
    if [ "$order" = first ]; then
        python3 "$LIB/attackers.py" "$@" & attacker=$!
        sleep 0.5
    fi
    local ticks_before
    ticks_before=$(server_ticks)
    count_pictures "$SECONDS_EACH" >received.txt 2>joined.txt &
    local installations=$!
    if [ "$order" = after ]; then
        for _ in $(seq 100); do
            [ "$(grep -c "registered, pictures go to" server.txt)" -ge 2 ] && break
            sleep 0.1
        done
        python3 "$LIB/attackers.py" "$@" & attacker=$!
    fi
    wait "$installations" || fail "$name: the installations could not join: $(cat joined.txt)"
    local core
    core=$(python3 -c "print('%.0f' % (100.0 * ($(server_ticks) - $ticks_before) / $(getconf CLK_TCK) / $SECONDS_EACH))")
    kill "$attacker" 2>/dev/null
    wait "$attacker" 2>/dev/null
    attacker=""
    local expected least counts=""
    expected=$(python3 -c "print(int($SECONDS_EACH / $INTERVAL))")
    least=$((expected * 8 / 10))
    while read -r slot count _; do
        counts="$counts $count"
        [ "$count" -ge "$least" ] || fail "$name: installation $slot got $count pictures of $expected"
    done <received.txt
    [ -n "$counts" ] || fail "$name: no installation got a picture"
    printf '%-28s pictures:%s of %s, server %s %% of a core\n' "$name" "${counts:- none}" "$expected" "$core"
}

mkdir pictures
for red in 40 120 200; do convert -size 300x200 "xc:rgb($red,10,10)" "pictures/red$red.png"; done

start_server && {
    under_attack "endless stream" after flood 127.0.0.1 "$port" "$SECONDS_EACH"
    grep -q "it sent more than 4 bytes on its connection" server.txt || fail "the sending connection was not closed"
    stop_server "endless stream"
}

start_server limited && {
    under_attack "accepts failing" after hold 127.0.0.1 "$port" 10 "$SECONDS_EACH"
    grep -q "cannot accept a connection: socket error 10024 (too many open files)" server.txt ||
        fail "the failing accept was not logged"
    ! grep -q "more failed accept lines" server.txt || fail "accepting was retried without a rest: $(grep -c accept server.txt) lines"
    stop_server "accepts failing"
}

convert -size 4096x4096 xc:gray -interlace JPEG -quality 75 progressive.jpg
python3 "$LIB/attackers.py" scanbomb progressive.jpg pictures/scans.jpg 1000
python3 "$LIB/attackers.py" png16bomb pictures/deep.png 8192
start_server --dir pictures && {
    under_attack "decoding bombs" after forge 127.0.0.1 "$port" 0
    grep -q "skipping scans.jpg: JPEG of more than 100 scans" server.txt || fail "the scan bomb was not refused"
    grep -q "skipping deep.png: PNG of 8192 x 8192 pixels needs 768 MB to decode" server.txt ||
        fail "the deep PNG was not refused"
    stop_server "decoding bombs"
}

start_server && {
    under_attack "forged registrations" after forge 127.0.0.1 "$port" "$SECONDS_EACH"
    grep -q "more ignored registration lines in the last second left out" server.txt ||
        fail "the forged registrations were not summed up"
    stop_server "forged registrations"
}

start_server && {
    under_attack "slots held unregistered" first hold 127.0.0.1 "$port" 8 "$SECONDS_EACH"
    stop_server "slots held unregistered"
}

# A termination signal while the bomb decodes, for the installation waiting
# for its first picture.
mkdir bomb
cp pictures/scans.jpg bomb/
start_server --dir bomb && {
    python3 "$LIB/standin_installations.py" 127.0.0.1 "$port" 1 2 >/dev/null 2>&1 &
    installation=$!
    sleep 0.3
    kill -TERM "$server"
    for _ in $(seq 15); do kill -0 "$server" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$server" 2>/dev/null; then
        fail "the server was still running 1.5 s after SIGTERM, during a decode"
    else
        wait "$server" || fail "the server ended with $? on SIGTERM during a decode"
        server=""
    fi
    wait "$installation"
}
exit $failures
