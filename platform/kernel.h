// Kernel: modules, debug output and the current directory.
#pragma once

#include "platform/base.h"

using FARPROC = void (*)();

HMODULE LoadLibraryA(const char* fileName);
FARPROC GetProcAddress(HMODULE module, const char* procName);
BOOL FreeLibrary(HMODULE module);
void OutputDebugStringA(const char* text);
DWORD GetCurrentDirectoryA(DWORD bufferLength, char* buffer);

namespace platform {

struct ModuleExport {
    const char* name;
    FARPROC address;
};

// The layer's own modules: a part of the layer that stands in for a library
// loaded at run time registers its name and exports once, before the program
// asks for it. Names compare without regard to letter case, as the
// platform's module names do.
void RegisterModule(const char* name, const ModuleExport* exports, int exportCount);

} // namespace platform
