# Reading a recorded video back with Debian's ffmpeg tools. Source it.

# probe FILE STREAM ENTRIES: the values of ffprobe's ENTRIES for STREAM (v:0,
# a:0), one a line.
probe() {
    ffprobe -v error -select_streams "$2" -show_entries "$3" -of default=noprint_wrappers=1:nokey=1 "$1"
}

# The number of video frames a decoder finds in FILE.
video_frames() {
    ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"
}

# True when FILE decodes from start to end without a single error.
decodes_cleanly() {
    local said
    said=$(ffmpeg -nostdin -v error -i "$1" -f null - 2>&1) && [ -z "$said" ]
}

# psnr VIDEO N PNG: the PSNR in dB of frame N (from 0) of VIDEO against the
# picture PNG, compared in RGB.
psnr() {
    ffmpeg -nostdin -hide_banner -nostats -i "$1" -i "$3" -filter_complex \
        "[0:v]select=eq(n\,$2),format=gbrp[a];[1:v]format=gbrp[b];[a][b]psnr" -f null - 2>&1 |
        sed -n 's/.*PSNR.* average:\([0-9.inf]*\).*/\1/p'
}

# The sound of VIDEO as 48000 Hz 16-bit stereo WAV in OUT.
sound_of() {
    ffmpeg -nostdin -v error -y -i "$1" -vn -c:a pcm_s16le -ac 2 -ar 48000 "$2"
}

# near A B TOLERANCE: true when |A - B| <= TOLERANCE.
near() {
    awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= t) }'
}

# same_sound HEARD PLAYED MIN_MS MAX_MS: true when the WAV HEARD is the WAV
# PLAYED from some offset between MIN_MS and MAX_MS on (the first frame's
# time): the replays (loud after a fifth of a second of quiet) start at the
# same times within 2 ms, the waveforms agree (correlation at least 0.98) and
# each replay is as loud within 0.5 dB. Prints the offset and what it found.
same_sound() {
    python3 - "$@" <<'EOF'
import array, math, sys, wave

def left(path):
    with wave.open(path) as w:
        assert w.getframerate() == 48000 and w.getnchannels() == 2, path
        samples = array.array('h')
        samples.frombytes(w.readframes(w.getnframes()))
    return samples[0::2]

def envelope(samples):
    return [sum(map(abs, samples[i:i + 48])) / 48 for i in range(0, len(samples) - 47, 48)]

def onsets(env):
    found, quiet = [], 0
    for ms, level in enumerate(env):
        if level > 100:
            if quiet >= 200:
                found.append(ms)
            quiet = 0
        else:
            quiet += 1
    return found

heard, played = left(sys.argv[1]), left(sys.argv[2])
low, high = int(sys.argv[3]), int(sys.argv[4])
eh, ep = envelope(heard), envelope(played)
span = min(len(eh), len(ep) - high)
offset = min(range(low, high + 1), key=lambda d: sum((eh[i] - ep[i + d]) ** 2 for i in range(span)))
shift = offset * 48
n = min(len(heard), len(played) - shift)
a, b = heard[:n], played[shift:shift + n]
dot = sum(x * y for x, y in zip(a, b))
correlation = dot / math.sqrt(sum(x * x for x in a) * sum(y * y for y in b) or 1)
heard_on, played_on = onsets(eh), [t - offset for t in onsets(ep) if t - offset < span]
ok = len(played_on) >= 1 and len(heard_on) == len(played_on)
ok = ok and all(abs(h - p) <= 2 for h, p in zip(heard_on, played_on)) and correlation >= 0.98
for start in played_on:
    seg = slice(start * 48, (start + 500) * 48)
    rms = lambda s: math.sqrt(sum(x * x for x in s) / max(1, len(s))) or 1
    ok = ok and abs(20 * math.log10(rms(a[seg]) / rms(b[seg]))) <= 0.5
print(f"offset {offset} ms, replays at {heard_on} ms (played: {played_on}), correlation {correlation:.4f}")
sys.exit(0 if ok else 1)
EOF
}
