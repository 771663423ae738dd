"""Feeds a sine into a pipe source's FIFO in real time, 10 ms at a time, as a
microphone would: never waiting on the FIFO (what nobody reads is dropped),
and opening it again when the source comes back after going away.

    python3 tone_feeder.py FIFO HZ [AMPLITUDE]

AMPLITUDE is the sine's peak in 16-bit steps (default 10000).
"""
import math
import os
import signal
import struct
import sys
import time

signal.signal(signal.SIGPIPE, signal.SIG_IGN)
path, frequency = sys.argv[1], float(sys.argv[2])
amplitude = float(sys.argv[3]) if len(sys.argv) > 3 else 10000.0
rate, chunk = 48000, 480
fd, n, due = -1, 0, time.monotonic()
while True:
    if fd < 0:
        try:
            fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
        except OSError:
            fd = -1
    samples = [int(amplitude * math.sin(2 * math.pi * frequency * (n + i) / rate)) for i in range(chunk)]
    n += chunk
    if fd >= 0:
        try:
            os.write(fd, struct.pack("<%dh" % chunk, *samples))
        except BlockingIOError:
            pass
        except OSError:
            os.close(fd)
            fd = -1
    due += chunk / rate
    time.sleep(max(0.0, due - time.monotonic()))
