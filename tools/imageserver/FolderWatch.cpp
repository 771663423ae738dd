/*
 * Holds one inotify descriptor for one folder and reduces its queued events to a yes or no. The
 * descriptor is the whole state: Start opens it, Changed drains it, and -1 stands for no watch.
 * Once Changed has met the end of the folder, it answers true until Start succeeds again.
 */
#include "tools/imageserver/FolderWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// Everything that can add, remove or change a picture, and the end of the
// folder itself.
constexpr std::uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_MODIFY |
                                  IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// The kernel sends IN_IGNORED unasked when a watch is removed, so it is tested here but not
// requested in kEvents.
constexpr std::uint32_t kWatchEnded = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF;

} // namespace

FolderWatch::~FolderWatch()
{
    Stop();
}

FolderWatch::FolderWatch(FolderWatch&& other) noexcept : fd(std::exchange(other.fd, -1)) {}

FolderWatch& FolderWatch::operator=(FolderWatch&& other) noexcept
{
    // Without this test a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        Stop();
        fd = std::exchange(other.fd, -1);
    }
    return *this;
}

void FolderWatch::Stop()
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

bool FolderWatch::Start(const std::string& folder, std::string* error)
{
    Stop();
    fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0 || inotify_add_watch(fd, folder.c_str(), kEvents | IN_ONLYDIR) < 0) {
        *error = std::strerror(errno);
        // The message is built first because close may change errno.
        Stop();
        return false;
    }
    return true;
}

bool FolderWatch::Changed()
{
    if (fd < 0)
        return true;
    bool changed = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // The descriptor does not block, so an empty queue ends the loop here with EAGAIN.
        if (got <= 0)
            break;
        changed = true;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & kWatchEnded) {
                Stop();
                return true;
            }
            // Events vary in size: the name's padded length, len, follows the fixed header.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return changed;
}
