#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "platform/core/clock.h"
#include "platform/kernel.h"
#include "platform/kernel/debug.h"
#include "platform/log.h"

namespace {

constexpr std::uint32_t kRepeatReportMs = 60 * 1000;

// The text told last, so that one said again and again (a device reset that
// fails on every frame) fills the log with a line a minute, not a frame.
struct LastDebugText {
    char text[256] = {};
    long repeats = 0;
    std::uint32_t toldAt = 0;
};
LastDebugText last;

void TellRepeats()
{
    if (last.repeats > 0)
        platform::log::Warning("debug output: %s (again, %ld times since it was last told)", last.text, last.repeats);
    last.repeats = 0;
    last.toldAt = platform::clock::Now();
}

} // namespace

void platform::kernel::ResetDebugOutput()
{
    last = LastDebugText{};
}

void OutputDebugStringA(const char* text)
{
    if (!text)
        return;
    std::size_t length = strnlen(text, sizeof last.text - 1);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r'))
        --length;
    if (length == std::strlen(last.text) && std::strncmp(text, last.text, length) == 0) {
        ++last.repeats;
        if (platform::clock::Now() - last.toldAt >= kRepeatReportMs)
            TellRepeats();
        return;
    }
    TellRepeats();
    std::memcpy(last.text, text, length);
    last.text[length] = '\0';
    platform::log::Warning("debug output: %s", last.text);
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, char* buffer)
{
    char path[4096];
    if (!getcwd(path, sizeof path))
        return 0;
    const DWORD length = static_cast<DWORD>(std::strlen(path));
    // As the platform answers: the needed size with the terminator when the
    // buffer is too small, else the length written without it.
    if (!buffer || bufferLength <= length)
        return length + 1;
    std::memcpy(buffer, path, length + 1);
    return length;
}
