// The devices in use and how they stand, for a status page: the backend
// notes each one as it opens, goes away or comes back. All on the
// application's thread.
#pragma once

namespace platform {

enum class DeviceRole { Display, Microphone, Speakers };
constexpr int kDeviceRoles = 3;

struct DeviceState {
    bool noted = false;
    bool present = false;
    long long sinceMs = 0; // on the log's clock: since it is present, or missing
    char name[96] = {};
    char mode[48] = {}; // the display's mode; empty for sound devices
};

// At `nowMs` on the log's clock; `name` and `mode` may be null to keep the
// ones noted before.
void NoteDevice(DeviceRole role, bool present, long long nowMs, const char* name = nullptr, const char* mode = nullptr);
const DeviceState& DeviceNow(DeviceRole role);
// Forgets every device (a new run in the same process).
void ForgetDevices();

} // namespace platform
