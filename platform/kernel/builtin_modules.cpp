#include "platform/kernel/builtin_modules.h"

#include <initializer_list>

namespace platform {

void RegisterBuiltinModules()
{
    using Registration = void (*)();
    // Each area that stands in for a run-time library adds its registration here.
    const std::initializer_list<Registration> registrations = {};
    for (Registration registration : registrations)
        registration();
}

} // namespace platform
