/*
 * Keeps a single status line up to date on the terminal during a run. FrameDone is called after
 * each frame, starts afresh on the first one, and passes on to Draw only when enough real time has
 * gone by; Clear wipes the line if one is showing. All of them share one unlocked `line`, so they
 * belong on the same thread.
 */
#include "platform/log/progress.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "platform/core/clock.h"
#include "platform/log.h"

namespace platform::progress {
namespace {

// Short runs finish before the line would be of any use.
constexpr double kFirstAfterSeconds = 0.5;
constexpr double kEverySeconds = 0.25;

struct Line {
    bool wanted = false;
    bool shown = false;
    double start = 0.0;
    double lastDrawn = 0.0;
};

Line line;

// Real time even when the program's clock is simulated, since both the redraw interval and the
// frame rate are meant for someone watching.
double WallSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

bool Wanted(bool headless)
{
    // Error is the level to ask about because `quiet` does not affect it: the answer is simply
    // whether the log is on.
    return headless && isatty(STDERR_FILENO) && !log::Enabled(log::Level::Error);
}

// "m:ss", or "m:ss.s" with tenths.
int FormatDuration(char* out, std::size_t size, double seconds, bool tenths)
{
    if (seconds < 0.0)
        seconds = 0.0;
    const long whole = static_cast<long>(seconds);
    // The width of 4 pads the seconds, so 63.2 becomes "1:03.2".
    if (tenths)
        return std::snprintf(out, size, "%ld:%04.1f", whole / 60, seconds - static_cast<double>(whole / 60 * 60));
    return std::snprintf(out, size, "%ld:%02ld", whole / 60, whole % 60);
}

void Draw(long framesDone, long total, double now)
{
    const double elapsed = now - line.start;
    // Averaged over the whole run: 500 frames of 1000 in 4 s make 125 frames/s, and the 500
    // remaining give "0:04 left".
    const double speed = elapsed > 0.0 ? static_cast<double>(framesDone) / elapsed : 0.0;
    char text[256];
    int length = std::snprintf(text, sizeof text, "\rframe %ld", framesDone);
    if (total > 0)
        length += std::snprintf(text + length, sizeof text - length, " of %ld", total);
    length += std::snprintf(text + length, sizeof text - length, " | ");
    length += FormatDuration(text + length, sizeof text - length, clock::Now() / 1000.0, true);
    length += std::snprintf(text + length, sizeof text - length, " %s | %.0f frames/s",
                            clock::IsSimulated() ? "simulated" : "played", speed);
    if (total > 0 && speed > 0.0) {
        length += std::snprintf(text + length, sizeof text - length, " | ");
        length += FormatDuration(text + length, sizeof text - length,
                                 static_cast<double>(total - framesDone) / speed, false);
        length += std::snprintf(text + length, sizeof text - length, " left");
    }
    // Erases to the end of the row, so a shorter line leaves no remains of a longer one.
    length += std::snprintf(text + length, sizeof text - length, "\033[K");
    if (::write(STDERR_FILENO, text, static_cast<std::size_t>(length)) > 0)
        line.shown = true;
}

} // namespace

void FrameDone(long framesDone, long totalFrames, bool headless)
{
    const double now = WallSeconds();
    if (framesDone <= 1) {
        line = Line{};
        line.wanted = Wanted(headless);
        line.start = now;
    }
    // `lastDrawn` starts at 0, so only the initial delay holds back the first drawing.
    if (!line.wanted || now - line.start < kFirstAfterSeconds || now - line.lastDrawn < kEverySeconds)
        return;
    line.lastDrawn = now;
    Draw(framesDone, totalFrames, now);
}

void Clear()
{
    if (!line.shown)
        return;
    line.shown = false;
    static const char clear[] = "\r\033[K";
    if (::write(STDERR_FILENO, clear, sizeof clear - 1) < 0)
        return;
}

} // namespace platform::progress
