// The operator's log: one line per event an operator cares about, on
// standard error (journald takes it from there), each with its local time:
//   YYYY-MM-DD HH:MM:SS.mmm quorin: what happened
// On the simulated clock a line carries the wall time the run started plus
// the simulated time, so a preview's log reads like the venue's. Writing a
// line allocates nothing, so it is safe on the frame path.
#pragma once

#include <string>
#include <vector>

namespace platform::log {

// Failure lines are the few a script reads even from a run not asked to log
// (a start-up that failed, an output that could not be written, a bad
// command line): they are written whatever the configuration.
enum class Level { Failure, Error, Warning, Info };

// Who is logging (the program's name); told once at start.
void SetProgram(const char* name);
// Info lines are kept unless `quiet`; errors and warnings always; nothing
// but failures is written unless `enabled` (headless runs log only when
// asked to).
void Configure(bool enabled, bool quiet);
bool Enabled(Level level);

void Info(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Failure(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The line's time stamp, "YYYY-MM-DD HH:MM:SS.mmm", into `out` (at least 24
// bytes) for the clock in use.
void FormatTime(char* out, unsigned size);
// Milliseconds since the epoch on the clock the lines are stamped with.
long long NowMs();

// The last lines, for a status page: kept from the call of KeepTail on,
// whether or not they go to standard error, as long as the level admits
// them. Tail answers them oldest first, without their line ends; reading
// them never holds up a thread that logs.
constexpr int kTailLines = 50;
void KeepTail();
std::vector<std::string> Tail();

} // namespace platform::log
