/*
 * Sleeps in ppoll, the signal mask left alone, until a descriptor is ready, a signal comes or the
 * timeout runs out.
 */
#include <poll.h>

#include <cstdint>
#include <ctime>

#include "platform/backend/Backend.h"

namespace platform {

void WaitForDescriptors(pollfd* descriptors, int count, std::int64_t nanoseconds)
{
    const timespec timeout{static_cast<std::time_t>(nanoseconds / 1000000000),
                           static_cast<long>(nanoseconds % 1000000000)};
    ppoll(descriptors, static_cast<nfds_t>(count), &timeout, nullptr);
}

} // namespace platform
