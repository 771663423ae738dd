/*
 * Hands the module table a static one-entry export list, so the list outlives the call.
 */
#include "platform/d3d/module.h"

#include "platform/d3d9.h"
#include "platform/kernel.h"

namespace platform::d3d {

void RegisterD3d9Module()
{
    static const ModuleExport exports[] = {
        {"Direct3DCreate9", reinterpret_cast<FARPROC>(&Direct3DCreate9)},
    };
    RegisterModule("d3d9.dll", exports, 1);
}

} // namespace platform::d3d
