#!/usr/bin/env python3
"""Hostile peers and files for the image server's system tests.

  flood HOST PORT SECONDS          connect and send bytes as fast as the
                                   stream takes them, again after each close
  hold HOST PORT COUNT SECONDS     hold COUNT connections that never register,
                                   each made anew every 10 s, as a scanner does
  forge HOST PORT SECONDS          registrations for every slot, each from a
                                   fresh port of HOST
  scanbomb IN OUT COUNT            the progressive JPEG IN with one of its
                                   refinement scans repeated COUNT times
  png16bomb OUT SIDE               a SIDE x SIDE 16-bit RGBA PNG of one colour,
                                   a few hundred kB for 8192
Every attack ends after SECONDS.
"""
import socket
import struct
import sys
import time
import zlib


def flood(host, port, seconds):
    end = time.monotonic() + seconds
    chunk = b"\x00" * 65536
    while time.monotonic() < end:
        try:
            stream = socket.create_connection((host, port), timeout=1)
            stream.settimeout(0.5)
            while time.monotonic() < end:
                stream.send(chunk)
        except OSError:
            time.sleep(0.01)


def hold(host, port, count, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        held = []
        for _ in range(count):
            try:
                held.append(socket.create_connection((host, port), timeout=1))
            except OSError:
                pass
        time.sleep(max(0.0, min(10.0, end - time.monotonic())))
        for stream in held:
            stream.close()


def forge(host, port, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        for slot in range(8):
            sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            sender.bind((host, 0))
            sender.sendto(struct.pack("<Hh", 0xFFFE, slot), (host, port))
            sender.close()
        time.sleep(0.002)


def scans(data):
    """The start and end of each scan: its SOS marker up to the next one (or EOI)."""
    starts = []
    at = 2
    while at + 4 <= len(data):
        if data[at] != 0xFF:
            at += 1
            continue
        marker = data[at + 1]
        if marker == 0xDA:
            starts.append(at)
            at += 2
            # Entropy-coded data runs to the next marker that is not a stuffed byte or a restart.
            while at + 1 < len(data) and not (data[at] == 0xFF and data[at + 1] not in (0x00,) and
                                               not 0xD0 <= data[at + 1] <= 0xD7):
                at += 1
        elif marker in (0xD8, 0x01) or 0xD0 <= marker <= 0xD7 or marker == 0xFF:
            at += 2 if marker != 0xFF else 1
        elif marker == 0xD9:
            break
        else:
            at += 2 + struct.unpack(">H", data[at + 2:at + 4])[0]
    ends = starts[1:] + [len(data) - 2]
    return list(zip(starts, ends))


def scanbomb(source, target, count):
    data = open(source, "rb").read()
    chosen = None
    for start, end in scans(data):
        components = data[start + 4]
        spectral_start = data[start + 5 + 2 * components]
        approximation = data[start + 7 + 2 * components]
        # An AC refinement scan: small, yet it walks every block of its component.
        if spectral_start > 0 and approximation >> 4 > 0:
            chosen = data[start:end]
            break
    if chosen is None:
        raise SystemExit("%s has no refinement scan; is it progressive?" % source)
    open(target, "wb").write(data[:-2] + chosen * count + b"\xff\xd9")


def png16bomb(target, side):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    row = b"\x00" + b"\x80\x00" * 4 * side
    packer = zlib.compressobj(9)
    compressed = b"".join(packer.compress(row) for _ in range(side)) + packer.flush()
    header = struct.pack(">IIBBBBB", side, side, 16, 6, 0, 0, 0)
    open(target, "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", compressed) +
                             chunk(b"IEND", b""))


def main():
    kind, arguments = sys.argv[1], sys.argv[2:]
    if kind == "flood":
        flood(arguments[0], int(arguments[1]), float(arguments[2]))
    elif kind == "hold":
        hold(arguments[0], int(arguments[1]), int(arguments[2]), float(arguments[3]))
    elif kind == "forge":
        forge(arguments[0], int(arguments[1]), float(arguments[2]))
    elif kind == "scanbomb":
        scanbomb(arguments[0], arguments[1], int(arguments[2]))
    elif kind == "png16bomb":
        png16bomb(arguments[0], int(arguments[1]))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
