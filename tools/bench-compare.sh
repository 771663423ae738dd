#!/usr/bin/env bash
# Compares builds on the benchmarks a filter names, on a shared machine: each
# benchmark binary runs in turn, ROUNDS times over (default 3), pinned to the
# same cores, each time with 7 repetitions; what is printed per benchmark and
# binary is the fastest and the median of all its repetitions. Interleaving
# spreads the machine's changing load over the builds alike; the fastest is
# the figure least disturbed by it, the median the one a run meets.
# usage: tools/bench-compare.sh FILTER CORES BENCH_BINARY... (ROUNDS=N in the environment)
#   e.g. tools/bench-compare.sh 'RealTreeFrame/[124]/' 2-5 old/quorin-bench build/release/bench/quorin-bench
set -eu
if [ $# -lt 3 ]; then
    echo "usage: $0 FILTER CORES BENCH_BINARY..." >&2
    exit 2
fi
FILTER=$1
CORES=$2
shift 2
ROUNDS=${ROUNDS:-3}
for _ in $(seq "$ROUNDS"); do
    for binary in "$@"; do
        taskset -c "$CORES" "$binary" --benchmark_filter="$FILTER" --benchmark_repetitions=7 \
            --benchmark_min_time=0.3 --benchmark_format=csv 2>/dev/null |
            awk -F, -v b="$binary" '$1 ~ /^"/ && $1 !~ /_(mean|median|stddev|cv)"$/ { print b "," $1 "," $3 "," $5 }'
    done
done | awk -F, '
    { gsub(/"/, "", $2); sub(/\/real_time$/, "", $2); key = $2 " " $1; n[key]++; t[key, n[key]] = $3; unit[key] = $4 }
    END {
        for (key in n) {
            m = n[key]
            for (i = 1; i <= m; i++) v[i] = t[key, i]
            for (i = 2; i <= m; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { x = v[j]; v[j] = v[j - 1]; v[j - 1] = x }
            printf "%s: fastest %.2f, median %.2f %s (%d runs)\n", key, v[1], v[int((m + 1) / 2)], unit[key], m
        }
    }' | sort
