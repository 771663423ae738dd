// COM: apartment start-up and the reference-counted object base.
#pragma once

#include "platform/base.h"

HRESULT CoInitialize(void* reserved);
void CoUninitialize();

namespace platform {

// True between a CoInitialize and its matching CoUninitialize.
bool ComInitialized();

} // namespace platform
