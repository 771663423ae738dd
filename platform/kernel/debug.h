// The debug output's memory of what it told last (see OutputDebugStringA).
#pragma once

namespace platform::kernel {

// Forgets the last text, as at program start (tests).
void ResetDebugOutput();

} // namespace platform::kernel
