# The start that system tests share. Source it with the test's two
# arguments, the build folder and the source folder: it sets BUILD, SOURCE
# and QUORIN, makes a scratch folder WORK holding a copy of data/ and leaves
# the shell in it, and defines fail(), which counts into `failures` for the
# script's exit status, skip(), which ends a test that cannot run in this
# build as skipped, and wait_for_line(). At exit the steps handed to on_exit
# run, in order, and the scratch folder goes.
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
QUORIN=$BUILD/quorin
WORK=$(mktemp -d)
EXIT_STEPS=()
on_exit() { EXIT_STEPS+=("$1"); }
run_exit_steps() {
    local step
    for step in "${EXIT_STEPS[@]}"; do eval "$step"; done
    rm -rf "$WORK"
}
trap run_exit_steps EXIT
cp -r "$SOURCE/data" "$WORK/"
cd "$WORK"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# The lines of log file $1 without their time stamps, for exact comparisons.
STAMP='[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}'
strip_stamps() { sed -E "s/^$STAMP //" "$1"; }
# CTest counts status 77 as skipped (SKIP_RETURN_CODE).
skip() { echo "SKIPPED: $*"; exit 77; }
# Waits up to $3 seconds (default 5) for a line of file $1 to hold the
# extended regular expression $2; false when none did by then.
wait_for_line() {
    local file=$1 pattern=$2 seconds=${3:-5}
    for _ in $(seq 1 $((seconds * 10))); do
        grep -qE -- "$pattern" "$file" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}
