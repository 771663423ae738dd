#!/usr/bin/env bash
# The recorder is a module of its own: the program links none of FFmpeg's
# libraries, and opens the module only for --record. A module that is not
# there, or whose libraries are not, is told in one line naming what is
# missing; the run goes on to its end and exits with status 3.
set -u
. "$2/tests/system/lib/scratch.sh"

ldd "$QUORIN" >ldd.txt || fail "ldd cannot read the program"
grep -E "libav(codec|format|util)|libsw(scale|resample)" ldd.txt && fail "the program itself links FFmpeg's libraries"

# Runs a copy of the program from $WORK/bin for 40 frames, recording, and
# checks the status, the one line and that every frame was still drawn.
record_with() {
    local what=$1 expected=$2 status=0
    rm -rf frames && mkdir frames
    bin/quorin --headless --frames 40 --record video.mp4 --dump frames >out.txt 2>&1 || status=$?
    [ "$status" -eq 3 ] || { cat out.txt; fail "$what: status $status, not 3"; }
    [ "$(grep -c "quorin: error: cannot write video.mp4: " out.txt)" -eq 1 ] || { cat out.txt; fail "$what: not one line"; }
    grep -qF "quorin: error: cannot write video.mp4: $expected" out.txt || { cat out.txt; fail "$what: the line does not say $expected"; }
    [ "$(ls frames | wc -l)" -eq 40 ] || fail "$what: the run did not go on to its end ($(ls frames | wc -l) frames)"
    [ ! -e video.mp4 ] || fail "$what: a video was written"
}

mkdir bin
cp "$QUORIN" bin/quorin
record_with "no module" "the recorder is not installed: no quorin-record.so in $WORK/bin/ or $WORK/lib/quorin/"

# A module that needs a library which has gone since.
echo 'int Gone(void) { return 1; }' >gone.c
echo 'int Gone(void); int Uses(void) { return Gone(); }' >module.c
gcc -shared -fPIC -o libgone.so gone.c &&
    gcc -shared -fPIC -o bin/quorin-record.so module.c -L. -lgone -Wl,-rpath,"$WORK" ||
    { fail "cannot build the stand-in module"; exit 1; }
rm libgone.so
record_with "a missing library" \
    "the recorder cannot be loaded (FFmpeg's libraries are needed for --record): libgone.so: cannot open shared object file"

# With the real module beside it, the same copy records.
cp "$BUILD/quorin-record.so" bin/
status=0
bin/quorin --headless --frames 40 --record video.mp4 >out.txt 2>&1 || status=$?
[ "$status" -eq 0 ] && [ -s video.mp4 ] || { cat out.txt; fail "the module beside the program does not record (status $status)"; }
exit $failures
