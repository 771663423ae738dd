#!/usr/bin/env bash
# What may stand where a file read at start-up should: a FIFO in place of
# the settings file, the settings as a link to an endless device, a FIFO as
# --voice. Start-up waits on none of them: the settings are refused with one
# line and the run goes on without the image link; the voice is a bad
# command line (status 2) that says why.
set -u
. "$2/tests/system/lib/scratch.sh"

settings_refused() {
    local what=$1 status=0
    timeout 30 "$QUORIN" --headless --verbose --frames 5 2>err.txt || status=$?
    [ "$status" -eq 0 ] || { fail "with $what as the settings file the run ended with $status"; cat err.txt; return; }
    [ "$(grep -c 'data/theStrings.ini is not a regular file' err.txt)" -eq 1 ] ||
        { fail "with $what as the settings file the log does not say so once:"; cat err.txt; }
    grep -q 'image link: ' err.txt && fail "with $what as the settings file an image link was started"
}

mkfifo data/theStrings.ini
settings_refused "a FIFO"
rm data/theStrings.ini
ln -s /dev/zero data/theStrings.ini
settings_refused "a link to /dev/zero"
rm data/theStrings.ini

mkfifo voice.fifo
status=0
timeout 30 "$QUORIN" --headless --frames 5 --voice voice.fifo 2>err.txt || status=$?
[ "$status" -eq 2 ] || fail "a FIFO as --voice ended with $status, not 2"
strip_stamps err.txt | grep -q "^quorin: error: cannot open the voice file voice.fifo: not a regular file; usage: " ||
    { fail "a FIFO as --voice said:"; cat err.txt; }
[ "$failures" -eq 0 ] && echo "venue_irregular_files: passed"
exit $failures
