// WSAAsyncSelect: the pump asks the poller on every pass, and readiness
// becomes the window message each socket chose, on the application's
// thread, with at most one read or accept notification outstanding.
#include <vector>

#include "platform/backend/Backend.h"
#include "platform/net/internal.h"
#include "platform/net/posix.h"
#include "platform/pump.h"
#include "platform/user.h"

namespace platform::net {
namespace {

LPARAM SelectLParam(long event, int error)
{
    return static_cast<LPARAM>((static_cast<std::uint32_t>(error & 0xFFFF) << 16) | (event & 0xFFFF));
}

void Post(SOCKET handle, const SocketRecord& record, long event, int error = 0)
{
    if (record.events & event)
        PostMessageA(record.window, record.message, handle, SelectLParam(event, error));
}

bool WantsRead(const SocketRecord& record)
{
    switch (record.state) {
    case StreamState::Listening: return record.acceptArmed && (record.events & FD_ACCEPT);
    case StreamState::Connected: return true; // data, or the end of the stream
    case StreamState::Idle: return !record.stream && record.readArmed && (record.events & FD_READ);
    default: return false;
    }
}

bool WantsWrite(const SocketRecord& record)
{
    return (record.state == StreamState::Connecting && !record.connectDecided) || record.writeAwaited;
}

void FinishConnect(SOCKET handle, SocketRecord& record, int error)
{
    // A failed connection is reported once, by FD_CONNECT alone.
    record.state = error == 0 ? StreamState::Connected : StreamState::Failed;
    Post(handle, record, FD_CONNECT, error);
    if (error == 0)
        record.writeDue = true;
}

void ReadStream(SOCKET handle, SocketRecord& record)
{
    const int held = sys::PeekStream(record.fd);
    if (held == 1) {
        if (record.readArmed && (record.events & FD_READ)) {
            record.readArmed = false;
            Post(handle, record, FD_READ);
        }
        return;
    }
    if (held == -WSAEWOULDBLOCK)
        return;
    record.state = StreamState::Closed;
    Post(handle, record, FD_CLOSE, held == 0 ? 0 : -held);
}

void Dispatch(SOCKET handle, SocketRecord& record, const sys::PollEntry& entry)
{
    if (record.state == StreamState::Connecting) {
        if (entry.writable || entry.broken)
            FinishConnect(handle, record, sys::PendingError(record.fd));
        return;
    }
    if (record.writeAwaited && entry.writable) {
        record.writeAwaited = false;
        record.writeDue = true;
    }
    if (record.state == StreamState::Listening) {
        if (entry.readable) {
            record.acceptArmed = false;
            Post(handle, record, FD_ACCEPT);
        }
    } else if (record.state == StreamState::Connected) {
        if (entry.readable || entry.broken)
            ReadStream(handle, record);
    } else if (!record.stream && entry.readable && record.readArmed) {
        record.readArmed = false;
        Post(handle, record, FD_READ);
    }
}

class Poller : public MessageSource {
public:
    void PostDue(std::uint32_t) override
    {
        handles.clear();
        entries.clear();
        for (auto& [handle, record] : Table()) {
            if (!record.window || record.events == 0)
                continue;
            if (record.state == StreamState::Connecting && record.connectDecided)
                FinishConnect(handle, record, record.connectError);
            if (record.writeDue) {
                record.writeDue = false;
                Post(handle, record, FD_WRITE);
            }
            const bool read = WantsRead(record);
            const bool write = WantsWrite(record);
            if (read || write) {
                handles.push_back(handle);
                entries.push_back(sys::PollEntry{record.fd, read, write, false, false, false});
            }
        }
        if (entries.empty())
            return;
        sys::Poll(entries.data(), entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (SocketRecord* record = Find(handles[i]))
                Dispatch(handles[i], *record, entries[i]);
    }

    // The readiness PostDue would look for. A connected stream is watched
    // only while a read notification may go out: unread data that is not to
    // be told yet would end every wait at once.
    void AddToWait(WaitSet& wait) override
    {
        for (const auto& [handle, record] : Table()) {
            if (!record.window || record.events == 0)
                continue;
            if ((record.state == StreamState::Connecting && record.connectDecided) || record.writeDue)
                wait.WakeBy(wait.Now());
            const bool read = WantsRead(record) && (record.state != StreamState::Connected || (record.readArmed && (record.events & FD_READ)));
            const bool write = WantsWrite(record);
            if (read || write)
                wait.Watch(record.fd, read, write);
        }
    }

private:
    // Kept between passes, so that a pass allocates nothing.
    std::vector<SOCKET> handles;
    std::vector<sys::PollEntry> entries;
};

Poller& ThePoller()
{
    static Poller poller;
    return poller;
}

} // namespace

// The pump's own wait rule, so that a program waiting on sockets alone wakes
// for exactly what the next pass would post.
void WaitForSocketEvents(int waitMs)
{
    // Kept between calls, so that a wait allocates nothing.
    static WaitSet wait;
    wait.Reset(0, static_cast<std::uint32_t>(waitMs));
    ThePoller().AddToWait(wait);
    std::vector<pollfd>& descriptors = wait.Descriptors();
    WaitForDescriptors(descriptors.data(), static_cast<int>(descriptors.size()),
                       static_cast<std::int64_t>(wait.Deadline() - wait.Now()) * 1000000);
}

void EnsurePolling()
{
    AddMessageSource(&ThePoller());
}

void StopPolling()
{
    RemoveMessageSource(&ThePoller());
}

} // namespace platform::net

int WSAAsyncSelect(SOCKET s, HWND window, UINT message, long events)
{
    using platform::net::StreamState;
    platform::net::SocketRecord* record = platform::net::Find(s);
    if (!record) {
        platform::net::SetLastError(WSAENOTSOCK);
        return SOCKET_ERROR;
    }
    record->window = window;
    record->message = message;
    record->events = events;
    record->readArmed = true;
    record->acceptArmed = true;
    const bool usable = !record->stream || record->state == StreamState::Connected;
    record->writeDue = usable && (events & FD_WRITE) != 0;
    if (events != 0)
        platform::net::EnsurePolling();
    return 0;
}
