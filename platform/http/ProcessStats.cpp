#include "platform/http/ProcessStats.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace platform::http {

namespace {

// The fields of /proc/self/stat after the command's name, which may itself
// hold spaces and parentheses: field 3 (the state) comes first.
std::string StatFieldsAfterName()
{
    std::ifstream file("/proc/self/stat");
    std::string line;
    std::getline(file, line);
    const auto close = line.rfind(')');
    return close == std::string::npos ? std::string() : line.substr(close + 2);
}

double BootTimeSeconds()
{
    std::ifstream file("/proc/stat");
    std::string key;
    double value = 0;
    while (file >> key) {
        if (key == "btime" && file >> value)
            return value;
        file.ignore(1 << 16, '\n');
    }
    return 0;
}

} // namespace

ProcessStats ReadProcessStats()
{
    ProcessStats stats;
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    std::istringstream fields(StatFieldsAfterName());
    std::string field;
    // Fields 3 to 22; utime and stime are 14 and 15, starttime 22.
    double utime = 0, stime = 0, started = 0;
    for (int number = 3; number <= 22 && fields >> field; ++number) {
        if (number == 14)
            utime = std::strtod(field.c_str(), nullptr);
        else if (number == 15)
            stime = std::strtod(field.c_str(), nullptr);
        else if (number == 22)
            started = std::strtod(field.c_str(), nullptr);
    }
    stats.cpuSeconds = (utime + stime) / ticks;
    stats.startTimeSeconds = BootTimeSeconds() + started / ticks;
    std::ifstream statm("/proc/self/statm");
    double size = 0, resident = 0;
    if (statm >> size >> resident)
        stats.residentBytes = resident * static_cast<double>(sysconf(_SC_PAGESIZE));
    return stats;
}

void AppendProcessMetrics(MetricsText* metrics, const ProcessStats& stats)
{
    metrics->Family("process_resident_memory_bytes", "gauge", "Resident memory size in bytes.");
    metrics->Sample("process_resident_memory_bytes", stats.residentBytes);
    metrics->Family("process_cpu_seconds_total", "counter", "Total user and system CPU time spent in seconds.");
    metrics->Sample("process_cpu_seconds_total", stats.cpuSeconds);
    metrics->Family("process_start_time_seconds", "gauge", "Start time of the process since unix epoch in seconds.");
    metrics->Sample("process_start_time_seconds", stats.startTimeSeconds);
}

double ProcessorShare::Percent(const ProcessStats& stats, std::chrono::steady_clock::time_point now)
{
    if (!baseTaken) {
        baseTaken = true;
        baseCpuSeconds = stats.cpuSeconds;
        baseAt = now;
    }
    const double seconds = std::chrono::duration<double>(now - baseAt).count();
    if (seconds >= 1.0) {
        percent = 100.0 * (stats.cpuSeconds - baseCpuSeconds) / seconds;
        baseCpuSeconds = stats.cpuSeconds;
        baseAt = now;
    }
    return percent;
}

} // namespace platform::http
