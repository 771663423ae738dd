# The service manager's side of sd_notify, for system tests of the programs
# as services. Source it after lib/scratch.sh.

# listen_for_notices SOCKET OUT: listens on the datagram socket SOCKET and
# writes every notice to OUT with the seconds since listening began, until
# STOPPING=1 comes (or 30 s pass without a notice); sets NOTIFIER to the
# listener's process, which the test waits for.
listen_for_notices() {
    python3 - "$1" >"$2" <<'PY' &
import socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind(sys.argv[1])
s.settimeout(30)
start = time.monotonic()
while True:
    text = s.recv(256).decode()
    print(f"{time.monotonic() - start:.3f} {text}", flush=True)
    if text == "STOPPING=1":
        break
PY
    NOTIFIER=$!
    for _ in $(seq 50); do [ -S "$1" ] && break; sleep 0.1; done
}
