/*
 * Sorts SDL's messages by priority: error and critical go out as errors, warn as a warning, and
 * the lower ones, down to verbose, as plain information.
 */
#include "platform/backend/sdl/SdlLog.h"

#include <SDL.h>

#include "platform/log.h"

namespace platform::sdl {
namespace {

void Write(void*, int, SDL_LogPriority priority, const char* message)
{
    if (priority >= SDL_LOG_PRIORITY_ERROR)
        log::Error("SDL: %s", message);
    else if (priority == SDL_LOG_PRIORITY_WARN)
        log::Warning("SDL: %s", message);
    else
        log::Info("SDL: %s", message);
}

} // namespace

void LogThroughOperatorsLog()
{
    SDL_LogSetOutputFunction(Write, nullptr);
}

} // namespace platform::sdl
