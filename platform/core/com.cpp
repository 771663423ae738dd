/*
 * Counts nested CoInitialize calls: the first answers S_OK, deeper ones S_FALSE, and a surplus
 * CoUninitialize changes nothing.
 */
#include "platform/com.h"

namespace {
int apartmentDepth = 0;
}

HRESULT CoInitialize(void*)
{
    return apartmentDepth++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    if (apartmentDepth > 0)
        --apartmentDepth;
}

namespace platform {
bool ComInitialized()
{
    return apartmentDepth > 0;
}
} // namespace platform
