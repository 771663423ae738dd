// Multimedia: the millisecond clock.
#pragma once

#include "platform/base.h"

DWORD timeGetTime();
