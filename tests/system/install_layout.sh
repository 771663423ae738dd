#!/usr/bin/env bash
# The installed program, as a venue runs it: installed into a scratch prefix
# (where it records through its installed module), started from an empty
# directory with its settings and state in per-user folders of their own,
# under a service manager's notify socket. The image
# server its settings name gets the registration, the voice memory lands in
# the state folder, the service manager hears READY, WATCHDOG and STOPPING,
# and nothing is written anywhere else.
set -u
. "$2/tests/system/lib/scratch.sh"
. "$SOURCE/tests/system/lib/notify.sh"
server=""
on_exit '[ -z "$server" ] || kill "$server" 2>/dev/null'

PREFIX=$WORK/prefix
cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.txt" 2>&1 || { cat "$WORK/install.txt"; fail "cmake --install failed"; exit 1; }
for installed in bin/quorin bin/quorin-imageserver share/quorin/data/title.png share/quorin/data/logo.x \
    share/quorin/examples/voice.wav lib/systemd/user/quorin.service lib/systemd/user/quorin-imageserver.service \
    share/quorin/autostart/quorin.desktop share/man/man1/quorin.1.gz lib/quorin/quorin-record.so \
    lib/quorin/service-step share/doc/quorin/copyright; do
    [ -s "$PREFIX/$installed" ] || fail "$installed was not installed"
done
grep -qx "ExecStart=$PREFIX/bin/quorin --reconnect --keep-running \$QUORIN_OPTIONS" "$PREFIX/lib/systemd/user/quorin.service" ||
    fail "the unit does not run the installed program with --reconnect --keep-running"
for setting in Type=notify Restart=always WatchdogSec=10 After=graphical-session.target EnvironmentFile=-%E/quorin/options; do
    grep -qx "$setting" "$PREFIX/lib/systemd/user/quorin.service" || fail "the unit lacks $setting"
done
runtime=$(mktemp -d) && chmod 700 "$runtime"
MANPATH=$PREFIX/share/man XDG_RUNTIME_DIR=$runtime systemd-analyze verify --user "$PREFIX"/lib/systemd/user/*.service \
    >"$WORK/verify.txt" 2>&1 || { cat "$WORK/verify.txt"; fail "systemd-analyze does not accept the units"; }
rm -rf "$runtime"
"$PREFIX/bin/quorin" --help | grep -q "local/state/quorin" || fail "--help does not say where the program writes"
# The installed program finds its recorder in the prefix's lib/quorin/.
"$PREFIX/bin/quorin" --headless --frames 30 --record "$WORK/installed.mp4" >"$WORK/record.txt" 2>&1 && [ -s "$WORK/installed.mp4" ] ||
    { cat "$WORK/record.txt"; fail "the installed program does not record"; }
rm -f "$WORK/installed.mp4"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 "$SOURCE/tests/system/lib/fake_imageserver.py" --port "$port" --slots 2 --for 20 >"$WORK/server.txt" 2>&1 &
server=$!
wait_for_line "$WORK/server.txt" listening

mkdir -p "$WORK/run" "$WORK/home" "$WORK/config/quorin"
printf '[IP]\r\n127.0.0.1\r\n[Port]\r\n%s\r\n' "$port" >"$WORK/config/quorin/theStrings.ini"
snapshot() { (cd "$1" && find . -printf '%p %s %T@ %m\n' | sort); }
snapshot "$PREFIX" >"$WORK/prefix-before.txt"
snapshot "$WORK/config" >"$WORK/config-before.txt"

# The service manager's side: every notice with the time it came.
listen_for_notices "$WORK/notify" "$WORK/notices.txt"

(cd "$WORK/run" && env -u DISPLAY HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state" \
    NOTIFY_SOCKET="$WORK/notify" WATCHDOG_USEC=1000000 \
    "$PREFIX/bin/quorin" --headless --realtime --frames 150 --voice-start 2.6 \
    --voice "$PREFIX/share/quorin/examples/voice.wav" >"$WORK/quorin.txt" 2>&1) ||
    { cat "$WORK/quorin.txt"; fail "the installed quorin ended with $?"; }
wait "$NOTIFIER"

grep -q "registered slot 2 from 127.0.0.1" "$WORK/server.txt" || { cat "$WORK/server.txt"; fail "the image server got no registration"; }
memory=$WORK/state/quorin/memory.wav
[ -s "$memory" ] || fail "no voice memory in the state folder"
[ "$(stat -c %a "$WORK/state/quorin")" = 700 ] || fail "the state folder is not private"
[ -z "$(ls -A "$WORK/run")" ] || fail "the program wrote into its working directory: $(ls -A "$WORK/run")"
[ -z "$(ls -A "$WORK/home")" ] || fail "the program wrote into HOME: $(ls -A "$WORK/home")"
[ "$(ls -A "$WORK/state/quorin")" = memory.wav ] || fail "the state folder holds $(ls -A "$WORK/state/quorin")"
snapshot "$PREFIX" | cmp -s - "$WORK/prefix-before.txt" || fail "the installed files changed"
snapshot "$WORK/config" | cmp -s - "$WORK/config-before.txt" || fail "the settings folder changed"

# READY once, first; a ping at least every half second; STOPPING last.
awk '
    NR == 1 && $2 != "READY=1" { print "first notice: " $2; bad = 1 }
    $2 == "READY=1" { ready++ }
    $2 == "WATCHDOG=1" { if ($1 - last > 0.5) { print "a ping came " $1 - last " s after the last notice"; bad = 1 }; pings++ }
    { last = $1; final = $2 }
    END {
        if (ready != 1) { print ready " READY notices"; bad = 1 }
        if (pings < 10) { print "only " pings " pings"; bad = 1 }
        if (final != "STOPPING=1") { print "last notice: " final; bad = 1 }
        exit bad
    }' "$WORK/notices.txt" || fail "the service notices are wrong"
exit $failures
