#!/usr/bin/env python3
"""A stand-in image server on loopback for the system tests.

Listens by TCP and UDP on one port (after --delay seconds), gives each
connection the next slot of --slots in a welcome, and prints one line per
registration datagram: "registered slot N from HOST:PORT". With --away S it
goes away (closes the connection and both sockets) once the first
registration came, and comes back S seconds later.
"""
import argparse
import selectors
import socket
import sys
import time


START = time.monotonic()


def say(text):
    print(f"{time.monotonic() - START:.2f} {text}", flush=True)


def open_sockets(port):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(8)
    datagrams = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    datagrams.bind(("127.0.0.1", port))
    return listener, datagrams


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--delay", type=float, default=0)
    parser.add_argument("--slots", default="3")
    parser.add_argument("--away", type=float, default=0)
    parser.add_argument("--for", dest="duration", type=float, default=30)
    options = parser.parse_args()
    slots = [int(s) for s in options.slots.split(",")]
    end = time.monotonic() + options.duration
    time.sleep(options.delay)
    listener, datagrams = open_sockets(options.port)
    say("listening")
    connections = []
    accepted = 0
    went_away = False
    selector = selectors.DefaultSelector()
    selector.register(listener, selectors.EVENT_READ)
    selector.register(datagrams, selectors.EVENT_READ)
    while time.monotonic() < end:
        for key, _ in selector.select(timeout=0.1):
            if key.fileobj is listener:
                connection, _ = listener.accept()
                slot = slots[min(accepted, len(slots) - 1)]
                accepted += 1
                connection.sendall(bytes([0xFF, 0xFF, slot & 0xFF, (slot >> 8) & 0xFF]))
                connections.append(connection)
            elif key.fileobj is datagrams:
                data, source = datagrams.recvfrom(65536)
                if len(data) == 4 and data[:2] == b"\xfe\xff":
                    slot = int.from_bytes(data[2:], "little", signed=True)
                    say(f"registered slot {slot} from {source[0]}:{source[1]}")
                    if options.away and not went_away:
                        went_away = True
                        selector.unregister(listener)
                        selector.unregister(datagrams)
                        for s in connections + [listener, datagrams]:
                            s.close()
                        connections = []
                        say("away")
                        time.sleep(options.away)
                        listener, datagrams = open_sockets(options.port)
                        selector.register(listener, selectors.EVENT_READ)
                        selector.register(datagrams, selectors.EVENT_READ)
                        say("back")
                        break
    return 0


if __name__ == "__main__":
    sys.exit(main())
