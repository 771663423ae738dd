#!/usr/bin/env bash
# Start-up of the installation: the median and the shortest wall time of
# RUNS headless runs of one frame, pinned to one processor, and how many
# shared libraries the program loads.
#
#   tools/startup-time.sh [PROGRAM [RUNS]]    (default build/release/quorin, 41 runs)
#
# Run it from the source folder (the runs read data/ there).
set -eu
PROGRAM=${1:-build/release/quorin}
RUNS=${2:-41}
[ -x "$PROGRAM" ] || { echo "startup-time: no program $PROGRAM (build it first)" >&2; exit 1; }
pin=()
command -v taskset >/dev/null && pin=(taskset -c "$(($(nproc) - 1))")

times=()
for _ in $(seq "$RUNS"); do
    start=$(date +%s%N)
    "${pin[@]}" "$PROGRAM" --headless --frames 1 >/dev/null 2>&1
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
median=$(echo "$sorted" | sed -n "$(((RUNS + 1) / 2))p")
shortest=$(echo "$sorted" | head -n 1)
libraries=$(ldd "$PROGRAM" | grep -c "\.so")
awk -v program="$PROGRAM" -v median="$median" -v shortest="$shortest" -v runs="$RUNS" -v libraries="$libraries" \
    'BEGIN { printf "%s: start-up median %.1f ms, shortest %.1f ms (%d runs); %d shared libraries\n",
             program, median / 1000, shortest / 1000, runs, libraries }'
