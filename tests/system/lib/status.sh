# What the status page tests share; source it after scratch.sh.
# free_port: a TCP port free on 127.0.0.1 just now.
free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# status_value PORT EXPRESSION: EXPRESSION of the JSON `s` at /status.json
# of 127.0.0.1:PORT (Python), or nothing when there is no answer.
status_value() {
    python3 - "$1" "$2" <<'PY' 2>/dev/null
import json, sys, urllib.request
s = json.load(urllib.request.urlopen("http://127.0.0.1:%s/status.json" % sys.argv[1], timeout=5))
print(eval(sys.argv[2]))
PY
}

# wait_for_status PORT CONDITION SECONDS: until CONDITION holds of the JSON
# `s`; false when it never does.
wait_for_status() {
    local i
    for i in $(seq $(($3 * 5))); do
        [ "$(status_value "$1" "$2")" = True ] && return 0
        sleep 0.2
    done
    return 1
}

# metric PORT NAME: the value of the sample NAME (with its labels, as the
# text writes them) at /metrics of 127.0.0.1:PORT.
metric() {
    curl -s --max-time 5 "http://127.0.0.1:$1/metrics" | awk -v name="$2" '$1 == name {print $2}'
}

# browse ARGUMENTS...: Debian's chromium, headless, on a profile of its own,
# without any of its own traffic; as root it needs --no-sandbox.
browse() {
    local sandbox=()
    [ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
    chromium --headless --disable-gpu --no-first-run --disable-background-networking --disable-component-update \
        --disable-sync --disable-quic --user-data-dir="$WORK/browser" "${sandbox[@]}" "$@" 2>>"$WORK/browser.txt"
}

# start_room QUORIN_OPTIONS...: an image server sending every 0.2 s and an
# installation linked to it, each with its status page; sets server,
# installation, server_status and installation_status, and stops both at
# exit.
start_room() {
    local pictures
    pictures=$(free_port)
    server_status=$(free_port)
    installation_status=$(free_port)
    printf '[IP]\n127.0.0.1\n[Port]\n%s\n' "$pictures" >data/theStrings.ini
    "$BUILD/tools/imageserver/quorin-imageserver" --port "$pictures" --interval 0.2 --status "$server_status" \
        2>server.txt &
    server=$!
    "$QUORIN" --headless --realtime --status "$installation_status" "$@" 2>quorin.txt &
    installation=$!
    on_exit 'kill "$installation" "$server" 2>/dev/null; wait "$installation" "$server" 2>/dev/null'
}
