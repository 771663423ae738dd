# The measuring step the tools' scripts share. Source it after
# tests/system/lib/xsession.sh, with SECONDS_TO_MEASURE set.

HZ=$(getconf CLK_TCK)

# Processor ticks (user and system) that process $1 has used.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# window_cost PID: the percent of one core that process PID, a window titled
# Quorin, takes over SECONDS_TO_MEASURE seconds from five seconds after its
# window appears (the title is gone by then); the process is ended after.
window_cost() {
    local pid=$1 before after
    wait_for_window Quorin 60 >/dev/null
    sleep 5
    before=$(ticks "$pid")
    sleep "$SECONDS_TO_MEASURE"
    after=$(ticks "$pid")
    kill -TERM "$pid"
    wait_for_exit "$pid" 60
    awk -v t=$((after - before)) -v hz="$HZ" -v s="$SECONDS_TO_MEASURE" 'BEGIN { printf "%.2f", 100 * t / hz / s }'
}
