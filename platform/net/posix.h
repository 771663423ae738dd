// The operating system's sockets, behind plain types, so that the layer's own
// socket names never meet the C library's in one translation unit.
// Addresses and ports are in network byte order; calls answer a value >= 0,
// or the negated error code of the socket interface.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::net::sys {

struct Endpoint {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
};

int OpenSocket(bool stream);
void Close(int fd);
int Shutdown(int fd, int how);
int Bind(int fd, Endpoint local, bool stream);
int Listen(int fd, int backlog);
int Accept(int fd, Endpoint* peer);
int Connect(int fd, Endpoint remote);
int LocalEndpoint(int fd, Endpoint* local);
long Send(int fd, const char* buffer, std::size_t length);
long SendTo(int fd, const char* buffer, std::size_t length, Endpoint to);
long SendToFrom(int fd, const char* buffer, std::size_t length, Endpoint to, std::uint32_t from);
long Receive(int fd, char* buffer, std::size_t length);
// Fails with the message-size error, and drops the datagram, when it does not
// fit the buffer.
long ReceiveFrom(int fd, char* buffer, std::size_t length, Endpoint* from);

// What a stream socket holds: 1 data queued, 0 the peer's end of stream,
// the would-block error when nothing is there, another error when broken.
int PeekStream(int fd);
// The outcome of a connection attempt: 0 or the error code it failed with.
int PendingError(int fd);

struct PollEntry {
    int fd;
    bool wantRead;
    bool wantWrite;
    bool readable;
    bool writable;
    bool broken;
};
// Checks readiness without waiting.
void Poll(PollEntry* entries, std::size_t count);

// TCP keep-alive: probes after `idleSeconds` of silence, `intervalSeconds`
// apart, the connection dropped after `count` unanswered ones.
int SetKeepAlive(int fd, int idleSeconds, int intervalSeconds, int count);
// The settings in force: 0 and all fields filled, or an error.
int GetKeepAlive(int fd, bool* on, int* idleSeconds, int* intervalSeconds, int* count);

// Numeric forms only (as inet_aton reads them); no name service.
bool ParseDotted(const char* text, std::uint32_t* address);
bool LookupName(const char* name, std::uint32_t* address);

} // namespace platform::net::sys
