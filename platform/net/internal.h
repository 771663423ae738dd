// What the socket calls share with the event poller: the layer's record of
// every socket it made, found by its handle.
#pragma once

#include <map>

#include "platform/sockets.h"

namespace platform::net {

enum class StreamState { Idle, Connecting, Connected, Listening, Failed, Closed };

struct SocketRecord {
    int fd = -1;
    bool stream = false;
    StreamState state = StreamState::Idle;
    // WSAAsyncSelect's choice: no window, no events.
    HWND window = nullptr;
    UINT message = 0;
    long events = 0;
    // One FD_READ or FD_ACCEPT at a time: the next waits for recv or accept.
    bool readArmed = true;
    bool acceptArmed = true;
    // FD_WRITE is posted once when a socket becomes usable, then only after
    // a send that would have blocked.
    bool writeDue = false;
    bool writeAwaited = false;
    // A connection attempt the operating system decided at once (loopback
    // does): its outcome still comes later, by FD_CONNECT, as for any other.
    bool connectDecided = false;
    int connectError = 0;
};

// Every open socket of the layer by handle. A handle is not handed out again
// while its socket is open; the counter wraps after 2^32 sockets and then
// skips the handles still in use.
std::map<SOCKET, SocketRecord>& Table();
// Where the handle counter goes on, so that a test can start it near its end.
void SetNextHandle(SOCKET handle);
// Null when the handle names no open socket of the layer.
SocketRecord* Find(SOCKET s);
void SetLastError(int error);
// Keeps the poller among the pump's message sources.
void EnsurePolling();
void StopPolling();

} // namespace platform::net
