/*
 * Builds each log line in a fixed stack buffer and sends it to standard error, to an in-memory
 * ring of recent lines, or to both. The public functions for each level only pack their arguments
 * for Write, which decides on the two destinations separately. The program name and the two
 * switches are plain variables without a lock, so they need to be set before other threads log.
 */
#include "platform/log.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/core/clock.h"
#include "platform/core/Published.h"

namespace platform::log {
namespace {

const char* program = "";
bool enabled = true;
bool quiet = false;

struct TailLine {
    char text[256];
};

// Lines are written under a lock among the threads that log; readers copy
// them through each line's sequence lock and never take it.
struct TailLines {
    std::atomic<bool> kept{false};
    std::mutex writing;
    std::atomic<unsigned long long> written{0};
    Published<TailLine> lines[kTailLines];
};

// Built on first use, so a line logged while other static objects are being constructed still
// finds it ready.
TailLines& TheTail()
{
    static TailLines tail;
    return tail;
}

void KeepInTail(const char* line, int length)
{
    TailLines& tail = TheTail();
    if (!tail.kept.load(std::memory_order_relaxed))
        return;
    TailLine kept{};
    // At most 255 bytes are copied into the zeroed buffer, so a longer line is cut and still ends
    // in a terminator.
    std::memcpy(kept.text, line, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof kept.text - 1));
    std::lock_guard<std::mutex> lock(tail.writing);
    const unsigned long long index = tail.written.load(std::memory_order_relaxed);
    tail.lines[index % kTailLines].Publish(kept);
    // Counted only after the line is published: a reader that sees the new count with acquire also
    // finds the line in its slot.
    tail.written.store(index + 1, std::memory_order_release);
}

void Write(Level level, const char* format, va_list arguments)
{
    // This test leaves out `enabled`, so the tail can fill in a run that writes nothing to
    // standard error.
    const bool toTail = TheTail().kept.load(std::memory_order_relaxed) && (level == Level::Error || !quiet);
    if (!Enabled(level) && !toTail)
        return;
    char line[1024];
    FormatTime(line, sizeof line);
    // The stamp's fixed width: 10 for the date, 8 for the time, 3 for the milliseconds and 3
    // separators.
    int length = 23;
    length += std::snprintf(line + length, sizeof line - length, " %s: ", program);
    const char* mark = level == Level::Warning ? "warning: " : level == Level::Info ? "" : "error: ";
    // snprintf returns the length it wanted, not what fitted, so `length` may already be past the
    // buffer and the size left would wrap to a huge value.
    if (length < static_cast<int>(sizeof line))
        length += std::snprintf(line + length, sizeof line - length, "%s", mark);
    if (length < static_cast<int>(sizeof line))
        length += std::vsnprintf(line + length, sizeof line - length, format, arguments);
    // Leaves room for the newline: a line that wanted 1500 characters is cut to 1022, and the
    // newline goes in at index 1022.
    if (length > static_cast<int>(sizeof line) - 2)
        length = static_cast<int>(sizeof line) - 2;
    KeepInTail(line, length);
    if (!Enabled(level))
        return;
    line[length++] = '\n';
    // One write per line, so lines of two threads never interleave.
    if (::write(STDERR_FILENO, line, static_cast<size_t>(length)) < 0)
        return;
}

} // namespace

void SetProgram(const char* name)
{
    // Only the pointer is kept, so the string must live as long as anything logs.
    program = name;
}

void Configure(bool isEnabled, bool isQuiet)
{
    enabled = isEnabled;
    quiet = isQuiet;
}

bool Enabled(Level level)
{
    if (level == Level::Failure)
        return true;
    return enabled && (level != Level::Info || !quiet);
}

long long NowMs()
{
    return clock::WallMilliseconds();
}

void KeepTail()
{
    TheTail().kept.store(true);
}

std::vector<std::string> Tail()
{
    const TailLines& tail = TheTail();
    const unsigned long long written = tail.written.load(std::memory_order_acquire);
    // After 53 lines this starts at 3 and reads slots 3 to 49, then 0 to 2, which is oldest first.
    const unsigned long long first = written > kTailLines ? written - kTailLines : 0;
    std::vector<std::string> lines;
    for (unsigned long long i = first; i < written; ++i)
        lines.emplace_back(tail.lines[i % kTailLines].Read().text);
    return lines;
}

void FormatTime(char* out, unsigned size)
{
    const long long ms = NowMs();
    const time_t seconds = static_cast<time_t>(ms / 1000);
    tm local{};
    localtime_r(&seconds, &local);
    char date[24];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(out, size, "%s.%03d", date, static_cast<int>(ms % 1000));
}

void Info(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Write(Level::Info, format, arguments);
    va_end(arguments);
}

void Warning(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Write(Level::Warning, format, arguments);
    va_end(arguments);
}

void Error(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Write(Level::Error, format, arguments);
    va_end(arguments);
}

void Failure(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Write(Level::Failure, format, arguments);
    va_end(arguments);
}

} // namespace platform::log
