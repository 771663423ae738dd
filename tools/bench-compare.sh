#!/usr/bin/env bash
# Compares builds on the benchmarks a filter names, on a shared machine: each
# benchmark binary runs in turn, ROUNDS times over (default 3), pinned to the
# same cores, each time with 7 repetitions; what is printed per benchmark and
# binary is the fastest and the median of all its repetitions. Interleaving
# spreads the machine's changing load over the builds alike; the fastest is
# the figure least disturbed by it, the median the one a run meets.
# The runs are read as JSON, since the CSV reporter refuses benchmarks whose
# counters differ.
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
RUNS=$(mktemp -d)
trap 'rm -rf "$RUNS"' EXIT
for round in $(seq "$ROUNDS"); do
    index=0
    for binary in "$@"; do
        index=$((index + 1))
        taskset -c "$CORES" "$binary" --benchmark_filter="$FILTER" --benchmark_repetitions=7 \
            --benchmark_min_time=0.3 --benchmark_format=json 2>/dev/null \
            >"$RUNS/$index.$round.json"
    done
done
python3 - "$RUNS" "$@" <<'PY'
import glob, json, os, sys
runs_dir, binaries = sys.argv[1], sys.argv[2:]
times = {}
for index, binary in enumerate(binaries, 1):
    for path in glob.glob(os.path.join(runs_dir, f"{index}.*.json")):
        with open(path) as f:
            for run in json.load(f)["benchmarks"]:
                if run.get("run_type") != "iteration" or run.get("error_occurred"):
                    continue
                name = run["name"].removesuffix("/real_time")
                times.setdefault((name, binary), []).append((run["real_time"], run["time_unit"]))
for (name, binary), values in sorted(times.items()):
    values.sort()
    unit = values[0][1]
    print(f"{name} {binary}: fastest {values[0][0]:.2f}, median {values[(len(values) - 1) // 2][0]:.2f} {unit} ({len(values)} runs)")
PY
