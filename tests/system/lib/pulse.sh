# A private PulseAudio server for system tests that need the real sound path.
# Source it; call start_pulse_server [EXTRA_CONFIG_LINES], and stop_pulse_server
# on exit. It sets XDG_RUNTIME_DIR to a fresh private folder and exports
# SDL_AUDIODRIVER=pulseaudio; the server has a null sink "out" (its monitor
# records what was played) and a pipe source "mic" fed through $PULSE_FIFO.
# Extra lines go into the server's configuration (more sources, for example;
# a FIFO of theirs belongs in a folder of the caller's, as the runtime folder
# is made here). A client whose server went away does not start one of its
# own (PULSE_CLIENTCONFIG), so a test can stop and restart this one.
# restart_pulse_server starts it again after a kill, with the same sources.

start_pulse_server() {
    command -v pulseaudio >/dev/null || { echo "pulseaudio is not installed" >&2; return 1; }
    PULSE_WORK=$(mktemp -d)
    export XDG_RUNTIME_DIR=$PULSE_WORK/run
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    PULSE_FIFO=$XDG_RUNTIME_DIR/mic.fifo
    PULSE_LOG=$PULSE_WORK/pa.log
    cat > "$PULSE_WORK/pa.conf" <<CONF
load-module module-native-protocol-unix
load-module module-null-sink sink_name=out
load-module module-pipe-source source_name=mic file=$PULSE_FIFO format=s16le rate=48000 channels=1
${1:-}
set-default-source mic
set-default-sink out
CONF
    echo "autospawn = no" > "$PULSE_WORK/client.conf"
    export PULSE_CLIENTCONFIG=$PULSE_WORK/client.conf
    restart_pulse_server
}

restart_pulse_server() {
    # Its settings in the private folder too: the user may have no home.
    XDG_CONFIG_HOME=$PULSE_WORK pulseaudio -n -F "$PULSE_WORK/pa.conf" --exit-idle-time=-1 --daemonize=yes --log-target=file:"$PULSE_LOG"
    # module-pipe-source makes its FIFO itself; the server is up once both exist.
    for _ in $(seq 50); do
        [ -S "$XDG_RUNTIME_DIR/pulse/native" ] && [ -p "$PULSE_FIFO" ] && break
        sleep 0.1
    done
    if [ ! -p "$PULSE_FIFO" ]; then
        echo "the sound server did not start:" >&2
        cat "$PULSE_LOG" >&2
        return 1
    fi
    export SDL_AUDIODRIVER=pulseaudio
    export PULSE_FIFO
}

stop_pulse_server() {
    [ -n "${PULSE_WORK:-}" ] || return 0
    pulseaudio --kill 2>/dev/null || true
    rm -rf "$PULSE_WORK"
    PULSE_WORK=""
}
