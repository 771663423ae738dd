#!/usr/bin/env bash
# A long headless run on a terminal shows how far it is: one line, rewritten
# in place, with the frames done of the total, the simulated time, the speed
# and the time left, taken away at the end. Nothing of it reaches standard
# error when that is not a terminal, or when the log is on.
set -u
. "$2/tests/system/lib/scratch.sh"

# More frames than any machine runs in a second and a half; SIGTERM ends
# the run politely before that.
RUN="timeout --preserve-status -s TERM 1.5 $QUORIN --headless --frames 100000000"

script -qfec "$RUN" /dev/null >terminal.txt
status=$?
[ "$status" -eq 0 ] || fail "the run on a terminal ended with status $status"
tr '\r' '\n' <terminal.txt >lines.txt
pattern='^frame [0-9]+ of 100000000 \| [0-9]+:[0-9]{2}\.[0-9] simulated \| [0-9]+ frames/s \| [0-9]+:[0-9]{2} left'
shown=$(grep -Ec "$pattern" lines.txt)
[ "$shown" -ge 2 ] || fail "the progress line was drawn $shown times: $(head -c 300 terminal.txt)"
first=$(grep -Em1 "$pattern" lines.txt | cut -d' ' -f2)
last=$(grep -E "$pattern" lines.txt | tail -n1 | cut -d' ' -f2)
[ "${last:-0}" -gt "${first:-0}" ] || fail "the frames done did not grow ($first, then $last)"
[ "$(tail -c 4 terminal.txt | od -An -c | tr -d ' ')" = '\r033[K' ] || fail "the line is not taken away at the end"
[ "$(tr -cd '\n' <terminal.txt | wc -c)" -eq 0 ] || fail "the progress line is not kept to one line"

$RUN 2>err.txt
[ ! -s err.txt ] || fail "a run without a terminal wrote: $(head -c 200 err.txt)"
script -qfec "$RUN --verbose" /dev/null >terminal.txt
! grep -Eq 'frame [0-9]+ of' terminal.txt || fail "the progress line is drawn over the log"
exit $failures
