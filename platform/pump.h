// Sources of window messages other than the window system: sockets and the
// microphone register here, and the message pump asks each, on the
// application's thread, to post whatever is due at the current clock.
#pragma once

#include <cstdint>

namespace platform {

class MessageSource {
public:
    virtual ~MessageSource() = default;
    // Posts the messages due at or before `now` (milliseconds of the clock in use).
    virtual void PostDue(std::uint32_t now) = 0;
};

void AddMessageSource(MessageSource* source);
void RemoveMessageSource(MessageSource* source);

} // namespace platform
