#pragma once

namespace platform::sdl {

// SDL's own messages go to the operator's log, so that standard error keeps
// one format; safe to call again.
void LogThroughOperatorsLog();

} // namespace platform::sdl
