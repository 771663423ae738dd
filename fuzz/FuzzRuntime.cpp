#include "fuzz/FuzzRuntime.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/Program.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/startup.h"
#include "platform/user.h"

namespace fuzzing {
namespace {

// mkdtemp replaces the X characters in place, so this must be a writable array; afterwards it
// holds the folder name that RemoveScratch deletes.
char scratch[] = "/tmp/quorin-fuzz-XXXXXX";

// Every target is the program to the platform, as the program's own entry
// point tells it, before the first input.
[[maybe_unused]] const bool introduced = (IntroduceProgram(), true);

void RemoveScratch()
{
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}

} // namespace

void StartHeadless()
{
    // A static initialiser runs once, so later calls cost only a check.
    static const bool started = [] {
        if (!mkdtemp(scratch) || chdir(scratch) != 0)
            std::abort();
        std::atexit(RemoveScratch);
        platform::Options().headless = true;
        // As a headless run without --verbose: no operator's log per input.
        platform::log::Configure(false, false);
        if (!platform::StartRuntime())
            std::abort();
        return true;
    }();
    (void)started;
}

void DispatchWaitingMessages()
{
    for (int pass = 0; pass < 4; ++pass) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
    }
}

std::FILE* OpenBytes(const std::uint8_t* data, std::size_t size)
{
    // fmemopen refuses an empty buffer; an empty temporary file stands in.
    return size == 0 ? std::tmpfile() : fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
}

std::string WriteScratchFile(const char* name, const std::uint8_t* data, std::size_t size)
{
    StartHeadless();
    std::FILE* file = std::fopen(name, "wb");
    if (!file)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);
    return (std::filesystem::current_path() / name).string();
}

} // namespace fuzzing
