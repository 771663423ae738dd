// The present parameters the tests' software devices start from: a
// width x height X8R8G8B8 back buffer with a 16-bit depth buffer, copied on
// present, as the render device asks for it.
#pragma once

#include "platform/d3d9.h"

namespace testsupport {

D3DPRESENT_PARAMETERS BackBufferParameters(int width, int height, HWND window = nullptr);

} // namespace testsupport
