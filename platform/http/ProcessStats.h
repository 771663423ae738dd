// What the process costs, read from /proc: for the status pages and the
// process_* metrics of both programs.
#pragma once

#include <chrono>

#include "platform/http/MetricsText.h"

namespace platform::http {

struct ProcessStats {
    double residentBytes = 0;
    double cpuSeconds = 0;       // user and system time, all threads
    double startTimeSeconds = 0; // since the epoch
};

ProcessStats ReadProcessStats();

// process_resident_memory_bytes, process_cpu_seconds_total and
// process_start_time_seconds.
void AppendProcessMetrics(MetricsText* metrics, const ProcessStats& stats);

// The share of one processor the process took, over the last second or
// two: a reading compares with the last one that began a window.
class ProcessorShare {
public:
    // Percent of one processor; 0 until two readings lie far enough apart.
    double Percent(const ProcessStats& stats, std::chrono::steady_clock::time_point now);

private:
    bool baseTaken = false;
    double baseCpuSeconds = 0;
    std::chrono::steady_clock::time_point baseAt;
    double percent = 0;
};

} // namespace platform::http
