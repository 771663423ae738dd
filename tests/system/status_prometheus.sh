#!/usr/bin/env bash
# A real Prometheus server, with storage of its own, scrapes an installation
# and its image server on loopback by the sample configuration in dist/;
# its query API then finds the visitor and the pictures sent, and promtool
# accepts both programs' metrics.
set -u
. "$2/tests/system/lib/scratch.sh"
. "$SOURCE/tests/system/lib/status.sh"
for tool in prometheus promtool; do
    command -v $tool >/dev/null || { echo "FAIL: $tool is missing (tools/install-deps.sh installs it)"; exit 1; }
done

start_room --voice "$SOURCE/examples/voice.wav" --voice-start 1 --frames 4000
web=$(free_port)

# The sample configuration, with the room's machines replaced by ours and
# scrapes every second.
sed -e "s/192.168.1.21:9420/127.0.0.1:$installation_status/; /192.168.1.22:9420/d" \
    -e "s/192.168.1.20:9421/127.0.0.1:$server_status/; s/scrape_interval: 15s/scrape_interval: 1s/" \
    "$SOURCE/dist/prometheus-quorin.yml" >prometheus.yml
promtool check config prometheus.yml >check.txt 2>&1 || fail "promtool refuses the sample configuration: $(cat check.txt)"
prometheus --config.file=prometheus.yml --storage.tsdb.path="$WORK/tsdb" --web.listen-address="127.0.0.1:$web" \
    >prometheus.txt 2>&1 &
prometheus=$!
on_exit 'kill "$prometheus" 2>/dev/null; wait "$prometheus" 2>/dev/null'

# query EXPRESSION: the number of series the expression answers now.
query() {
    curl -s --max-time 5 -G "http://127.0.0.1:$web/api/v1/query" --data-urlencode "query=$1" |
        python3 -c 'import json, sys; print(len(json.load(sys.stdin)["data"]["result"]))' 2>/dev/null
}
found() {
    local i
    for i in $(seq 120); do
        [ "$(query "$1")" = 1 ] && return 0
        sleep 0.5
    done
    return 1
}
found 'quorin_visitors_total >= 1' || fail "Prometheus never saw a visitor: $(tail -3 quorin.txt)"
found 'quorin_imageserver_pictures_sent_total > 0' || fail "Prometheus never saw a picture sent"
found 'quorin_pictures_received_total > 0' || fail "Prometheus never saw a picture received"
found 'up{job="quorin"} == 1' || fail "the installation's scrape is not up"

for where in "$installation_status" "$server_status"; do
    curl -s --max-time 5 "http://127.0.0.1:$where/metrics" >metrics.txt
    promtool check metrics <metrics.txt >lint.txt 2>&1 || fail "promtool check metrics of port $where: $(cat lint.txt)"
    [ -s metrics.txt ] || fail "no metrics on port $where"
done
exit $failures
