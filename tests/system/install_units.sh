#!/usr/bin/env bash
# The installed user units: sandboxed within an exposure that
# systemd-analyze rates (the image server at most 5.0, the installation at
# most 3.0), tied to the graphical session, starts spaced out
# after failures in a row, and run as a service manager runs them: in the
# state folder, where a stray data/ in the home folder changes nothing, with
# options from ~/.config/quorin/options, and not at all without a display.
set -u
. "$2/tests/system/lib/scratch.sh"

PREFIX=$WORK/prefix
cmake --install "$BUILD" --prefix "$PREFIX" >install.txt 2>&1 || { cat install.txt; fail "cmake --install failed"; exit 1; }
UNITS=$PREFIX/lib/systemd/user
STEPS=$PREFIX/lib/quorin/service-step
mkdir -m 700 runtime

for check in "quorin-imageserver.service 50" "quorin.service 30"; do
    set -- $check
    XDG_RUNTIME_DIR=$WORK/runtime systemd-analyze security --offline=yes --user --threshold="$2" "$UNITS/$1" >security.txt 2>&1 ||
        { grep -v "✓" security.txt; fail "$1 is more exposed than $2 (tenths)"; }
    for setting in NoNewPrivileges=yes PrivateTmp=yes ProtectSystem=strict ProtectHome=read-only RestrictNamespaces=yes \
        LockPersonality=yes SystemCallFilter=@system-service RestrictRealtime=yes CapabilityBoundingSet= WatchdogSec=10 \
        Type=notify 'WorkingDirectory=-%h/.local/state/quorin' 'EnvironmentFile=-%E/quorin/options'; do
        grep -qxF "$setting" "$UNITS/$1" || fail "$1 lacks $setting"
    done
    grep -q "^RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6" "$UNITS/$1" || fail "$1 does not restrict its sockets"
done
for setting in After=graphical-session.target PartOf=graphical-session.target WantedBy=graphical-session.target \
    'ReadWritePaths=-%h/.local/state/quorin'; do
    grep -qxF "$setting" "$UNITS/quorin.service" || fail "quorin.service lacks $setting"
done
# Mesa compiles its shaders into memory it then runs.
grep -q "^MemoryDenyWriteExecute" "$UNITS/quorin.service" && fail "quorin.service denies Mesa its compiled code"

# Failures in a row: the starts come 2 s (RestartSec) plus the step's delay
# apart; the first frame shown, or a clean end, starts again from 2 s.
export RUNTIME_DIRECTORY=$WORK/runtime/steps
mkdir -p "$RUNTIME_DIRECTORY"
delays=""
for _ in $(seq 8); do
    delays="$delays $("$STEPS" delay)"
    SERVICE_RESULT=exit-code "$STEPS" ended
done
[ "$delays" = " 0 0 2 6 14 30 62 62" ] || fail "the delays after failures in a row are$delays"
"$STEPS" started
SERVICE_RESULT=success "$STEPS" ended
[ "$("$STEPS" delay)" = 0 ] || fail "a start that got going does not end the count"
SERVICE_RESULT=watchdog "$STEPS" ended
[ "$("$STEPS" delay)" = 0 ] || fail "one failure after a good start waits more than RestartSec"
unset RUNTIME_DIRECTORY

# The installation's unit, in a home folder whose stray data/ holds a
# damaged title: started there, the program would fail.
HOME_DIR=$WORK/home
mkdir -p "$HOME_DIR/data" "$HOME_DIR/.config/quorin"
head -c 100 /dev/urandom >"$HOME_DIR/data/title.png"
(cd "$HOME_DIR" && HOME=$HOME_DIR "$PREFIX/bin/quorin" --headless --frames 5 >stray.txt 2>&1) &&
    fail "the stray data/ does not break a program started in the home folder"
cat >"$HOME_DIR/.config/quorin/options" <<OPTIONS
# what a venue writes
QUORIN_OPTIONS="--headless --frames 400 --voice $PREFIX/share/quorin/examples/voice.wav"
OPTIONS
as_service() {
    env -u XDG_CONFIG_HOME -u XDG_STATE_HOME -u WAYLAND_DISPLAY -u NOTIFY_SOCKET HOME="$HOME_DIR" \
        XDG_RUNTIME_DIR="$WORK/runtime" "$@"
}
as_service DISPLAY=:99 python3 "$SOURCE/tests/system/lib/run_unit.py" "$UNITS/quorin.service" >unit.txt 2>&1 ||
    { cat unit.txt; fail "the installation's unit did not run to its end"; }
grep -q "^start: 0$" unit.txt || { cat unit.txt; fail "the program did not end well"; }
[ -s "$HOME_DIR/.local/state/quorin/memory.wav" ] || fail "the voice memory is not in the state folder"
[ "$(stat -c %a "$HOME_DIR/.local/state/quorin")" = 700 ] || fail "the state folder is not private"
[ "$(ls -A "$HOME_DIR/data")" = title.png ] || fail "the program wrote into the stray data/"

# Without a display the unit does not start (and does not fail).
rm -rf "$HOME_DIR/.local/state/quorin"
as_service env -u DISPLAY python3 "$SOURCE/tests/system/lib/run_unit.py" "$UNITS/quorin.service" >nodisplay.txt 2>&1 ||
    { cat nodisplay.txt; fail "the unit without a display counts as failed"; }
grep -qx "condition: 1" nodisplay.txt || { cat nodisplay.txt; fail "the display condition did not stop the start"; }
grep -q "^start" nodisplay.txt && fail "the program was started without a display"

# The image server's unit takes its port from the options file.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
echo "PORT=$port" >>"$HOME_DIR/.config/quorin/options"
as_service python3 "$SOURCE/tests/system/lib/run_unit.py" --stop-after 2 "$UNITS/quorin-imageserver.service" >server.txt 2>&1
grep -q "listening on port $port" server.txt || { cat server.txt; fail "the image server did not take the port from the options file"; }
exit $failures
