#!/usr/bin/env bash
# The layer map holds: every #include of the programs' code stays inside
# what cmake/layers.txt allows. The checker itself must catch an include
# that reaches upward, a map with a cycle and a folder that does not exist.
source "$(dirname "$0")/lib/scratch.sh"
CHECK=$SOURCE/tools/check-layers.py

if ! python3 "$CHECK" "$SOURCE" >"$WORK/real.txt"; then
    fail "the tree breaks its layer map:"
    cat "$WORK/real.txt"
fi

# A small tree of three layers, low to high.
mkdir -p tree/low tree/mid tree/high
printf '#pragma once\n' > tree/low/Low.h
printf '#include "low/Low.h"\n' > tree/mid/Mid.cpp
printf '#include "mid/Mid.h"\n' > tree/high/High.cpp
printf '#pragma once\n' > tree/mid/Mid.h
cat > tree/layers.txt <<'MAP'
low:
mid: low
high: mid
MAP
python3 "$CHECK" tree tree/layers.txt >/dev/null || fail "a tree that keeps its map was refused"

printf '#include "high/High.h"\n' >> tree/low/Low.h
touch tree/high/High.h
out=$(python3 "$CHECK" tree tree/layers.txt) && fail "an upward include passed"
grep -q 'low/Low.h:2: includes high/High.h, but low does not use high' <<<"$out" || fail "the upward include was not named: $out"
printf '#pragma once\n' > tree/low/Low.h

cat > tree/layers.txt <<'MAP'
low: high
mid: low
high: mid
nowhere:
MAP
out=$(python3 "$CHECK" tree tree/layers.txt) && fail "a map with a cycle passed"
grep -q 'low uses high, which is not below it' <<<"$out" || fail "the cycle was not named: $out"
grep -q 'nowhere is not a folder' <<<"$out" || fail "a missing folder was not named: $out"

exit $((failures > 0))
