#!/usr/bin/env bash
# Voice files a recorder never makes: one at 1 Hz (it once asked for 160 GB
# and aborted) is a bad option, refused at once in little memory; one that
# declares 256 MB and holds 32 KB runs, in the memory of what it holds.
set -u
. "$2/tests/system/lib/scratch.sh"

python3 - <<'PY'
import struct
def wav(rate, data, declared=None):
    fmt = struct.pack('<HHIIHH', 1, 1, rate, rate * 2, 2, 16)
    size = len(data) if declared is None else declared
    return b'RIFF' + struct.pack('<I', 36 + size) + b'WAVEfmt ' + struct.pack('<I', 16) + fmt + b'data' + struct.pack('<I', size) + data
# The reproducer's header (1 Hz, mono, 16 bits) with 1 MB of samples.
open('onehz.wav', 'wb').write(wav(1, b'\x10\x00' * (1 << 19)))
open('declared.wav', 'wb').write(wav(16000, b'\x00\x10' * 16384, declared=0x0FFFFFF0))
open('plain.wav', 'wb').write(wav(16000, b'\x00\x10' * 16384))
PY

# Peak memory in kB and status of a run; its standard error in err.txt.
run() {
    /usr/bin/time -f "%M" -o time.txt "$QUORIN" "$@" >/dev/null 2>err.txt
    status=$?
    peak=$(tail -n1 time.txt)
}

run --headless --voice plain.wav --frames 100
[ "$status" -eq 0 ] || { fail "a plain voice file ended with $status"; cat err.txt; }
baseline=$peak

start=$(date +%s%N)
run --headless --voice onehz.wav --frames 100
took=$((($(date +%s%N) - start) / 1000000))
[ "$status" -eq 2 ] || { fail "the 1 Hz voice ended with $status, expected 2"; cat err.txt; }
grep -q "onehz.wav: its sample rate of 1 Hz is outside 8000 to 384000" err.txt ||
    { fail "the 1 Hz voice is not refused with its reason"; cat err.txt; }
[ "$took" -lt 5000 ] || fail "refusing the 1 Hz voice took $took ms"
[ "$peak" -lt $((baseline + 65536)) ] || fail "refusing the 1 Hz voice took $peak kB (a plain run: $baseline kB)"

run --headless --voice declared.wav --frames 100
[ "$status" -eq 0 ] || { fail "the voice declaring 256 MB ended with $status"; cat err.txt; }
[ "$peak" -lt $((baseline + 65536)) ] ||
    fail "the voice declaring 256 MB and holding 32 kB took $peak kB (a plain run: $baseline kB)"

[ "$failures" -eq 0 ] && echo "sound_voice_files: passed"
exit $failures
