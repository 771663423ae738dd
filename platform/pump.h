// Sources of window messages other than the window system: sockets and the
// microphone register here, and the message pump asks each, on the
// application's thread, to post whatever is due at the current clock.
#pragma once

#include <cstdint>

#include "platform/base.h"

namespace platform {

class MessageSource {
public:
    virtual ~MessageSource() = default;
    // Posts the messages due at or before `now` (milliseconds of the clock in use).
    virtual void PostDue(std::uint32_t now) = 0;
};

void AddMessageSource(MessageSource* source);
void RemoveMessageSource(MessageSource* source);

// Drops the posted messages of `message` for `hwnd` whose wParam is
// `wParam`, so that a device that was reset or closed is not heard from
// again through what it posted before.
void RemovePostedMessages(HWND hwnd, UINT message, WPARAM wParam);

} // namespace platform
