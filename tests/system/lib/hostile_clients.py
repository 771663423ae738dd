"""Hostile clients of a status page on 127.0.0.1: for SECONDS seconds,
RATE connections a second that each send a request (good, garbage, huge,
or a refused method) and hang up; 24 connections that never send anything;
and one client that drips a request a byte every half second.

usage: hostile_clients.py PORT [PORT ...] --seconds S --rate N

Prints one line: the connections made, and how many seconds the drip
client was kept before the server dropped it (or "kept" if it never was).
"""
import argparse
import socket
import threading
import time

REQUESTS = [
    b"GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n",
    b"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello",
    b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03",
    b"GET /" + b"a" * 20000 + b" HTTP/1.1\r\n\r\n",
    b"GET /../../etc/passwd HTTP/1.0\r\n\r\n",
]


def flood(ports, seconds, rate, made):
    end = time.time() + seconds
    n = 0
    while time.time() < end:
        started = time.time()
        for _ in range(rate // 10):
            port = ports[n % len(ports)]
            try:
                s = socket.create_connection(("127.0.0.1", port), timeout=1)
                s.sendall(REQUESTS[n % len(REQUESTS)])
                s.close()
                made[0] += 1
            except OSError:
                made[1] += 1
            n += 1
        time.sleep(max(0.0, 0.1 - (time.time() - started)))


def drip(port, kept):
    start = time.time()
    try:
        s = socket.create_connection(("127.0.0.1", port), timeout=30)
        for byte in b"GET / HTTP/1.1\r\nHost: x\r\nX-Slow: " + b"a" * 200:
            s.send(bytes([byte]))
            time.sleep(0.5)
        kept.append("kept")
    except OSError:
        kept.append("%.1f" % (time.time() - start))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("ports", type=int, nargs="+")
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--rate", type=int, default=1000)
    args = parser.parse_args()
    # The drip client comes first, so that it holds a slot the idle ones
    # cannot take from it.
    kept = []
    dripper = threading.Thread(target=drip, args=(args.ports[0], kept))
    dripper.start()
    time.sleep(0.2)
    idle = []
    for i in range(24):
        try:
            idle.append(socket.create_connection(("127.0.0.1", args.ports[i % len(args.ports)]), timeout=1))
        except OSError:
            pass
    made = [0, 0]
    flood(args.ports, args.seconds, args.rate, made)
    dripper.join()
    for s in idle:
        s.close()
    print(made[0], made[1], kept[0])


main()
