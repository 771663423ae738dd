#include "platform/startup/builtin_modules.h"

#include <initializer_list>

#include "platform/d3d/module.h"

namespace platform {

void RegisterBuiltinModules()
{
    using Registration = void (*)();
    // Each area that stands in for a run-time library adds its registration here.
    const std::initializer_list<Registration> registrations = {
        d3d::RegisterD3d9Module,
    };
    for (Registration registration : registrations)
        registration();
}

} // namespace platform
