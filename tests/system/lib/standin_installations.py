#!/usr/bin/env python3
"""Stand-in installations for the image server's system tests.

Each one connects by TCP, takes its slot id from the welcome, registers its
datagram endpoint and counts the pictures that come for SECONDS. Prints one
line per installation: its id, the pictures it received, the shortest and
longest gap between two of them in seconds, and the first byte of each.
"""
import select
import socket
import struct
import sys
import time

PICTURE_BYTES = 49152


def join(host, port):
    stream = socket.create_connection((host, port), timeout=5)
    welcome = b""
    while len(welcome) < 4:
        part = stream.recv(4 - len(welcome))
        if not part:
            raise SystemExit("the server closed the connection before its welcome")
        welcome += part
    marker, slot = struct.unpack("<Hh", welcome)
    if marker != 0xFFFF:
        raise SystemExit("not a welcome: %r" % welcome)
    datagrams = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    datagrams.bind((host, 0))
    datagrams.sendto(struct.pack("<Hh", 0xFFFE, slot), (host, port))
    return stream, datagrams, slot


def main():
    host, port, count, seconds = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
    peers = [join(host, port) for _ in range(count)]
    arrivals = {slot: [] for _, _, slot in peers}
    firsts = {slot: [] for _, _, slot in peers}
    by_socket = {datagrams: slot for _, datagrams, slot in peers}
    end = time.monotonic() + seconds
    while True:
        left = end - time.monotonic()
        if left <= 0:
            break
        ready, _, _ = select.select(list(by_socket), [], [], left)
        for datagrams in ready:
            data = datagrams.recv(65536)
            if len(data) == PICTURE_BYTES:
                slot = by_socket[datagrams]
                arrivals[slot].append(time.monotonic())
                firsts[slot].append(data[0])
    for slot in sorted(arrivals):
        times = arrivals[slot]
        gaps = [b - a for a, b in zip(times, times[1:])] or [0.0]
        print(slot, len(times), "%.3f" % min(gaps), "%.3f" % max(gaps), ",".join(map(str, firsts[slot])))
    for stream, datagrams, _ in peers:
        stream.close()
        datagrams.close()


if __name__ == "__main__":
    main()
