/*
 * Keeps one static record per device role, which NoteDevice updates and DeviceNow hands out by
 * reference, so a reader sees later notes too.
 */
#include <cstdio>

#include "platform/core/DeviceState.h"

namespace platform {

namespace {

DeviceState devices[kDeviceRoles];

void CopyText(char* to, std::size_t size, const char* from)
{
    std::snprintf(to, size, "%s", from);
}

} // namespace

void NoteDevice(DeviceRole role, bool present, long long nowMs, const char* name, const char* mode)
{
    DeviceState& device = devices[static_cast<int>(role)];
    // The time moves only on a first note or a change of presence: a device noted present at 2000
    // and again at 5000 keeps 2000.
    if (!device.noted || device.present != present)
        device.sinceMs = nowMs;
    device.noted = true;
    device.present = present;
    if (name)
        CopyText(device.name, sizeof device.name, name);
    if (mode)
        CopyText(device.mode, sizeof device.mode, mode);
}

const DeviceState& DeviceNow(DeviceRole role)
{
    return devices[static_cast<int>(role)];
}

void ForgetDevices()
{
    for (DeviceState& device : devices)
        device = DeviceState{};
}

} // namespace platform
