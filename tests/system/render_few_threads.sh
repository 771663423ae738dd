#!/usr/bin/env bash
# Renderer threads the system will not give (a per-user process limit) leave
# the pool with those it got: the run goes on to its end with status 0, the
# log says how many threads were started, and the frames are the same as
# with every thread. Root is not held to the limit, so as root the program
# runs as the unprivileged user "nobody", who has no other processes here.
set -u
. "$2/tests/system/lib/scratch.sh"
chmod -R a+rwX "$WORK"

"$QUORIN" --headless --threads 8 --frames 12 --sheet full.png 2>err.txt || { fail "the unlimited run ended with $?"; cat err.txt; }

# Runs the program under a limit of `tasks` processes and threads for its
# user, counting the tasks that user has already. The leak checker needs a
# task of its own to stop the program's threads, which the limit refuses:
# the unlimited run above checks for leaks.
limited() {
    local tasks=$1
    shift
    local -x ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid=65534 --regid=65534 --clear-groups prlimit --nproc="$tasks" "$QUORIN" "$@"
    else
        local existing
        existing=$(ps -L -u "$(id -u)" --no-headers | wc -l)
        prlimit --nproc=$((existing + tasks)) "$QUORIN" "$@"
    fi
}

for tasks in 1 3; do
    status=0
    limited "$tasks" --headless --verbose --threads 8 --frames 12 --sheet "limited-$tasks.png" 2>err.txt || status=$?
    [ "$status" -eq 0 ] || { fail "with $tasks tasks allowed the run ended with $status:"; cat err.txt; continue; }
    grep -q "renderer: only $tasks of 8 threads could be started" err.txt ||
        { fail "with $tasks tasks allowed the log does not tell the threads started:"; cat err.txt; }
    cmp -s full.png "limited-$tasks.png" || fail "with $tasks tasks allowed the frames differ"
done
[ "$failures" -eq 0 ] && echo "render_few_threads: passed"
exit $failures
