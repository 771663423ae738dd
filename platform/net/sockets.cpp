// The socket calls: handles of the layer over the operating system's
// non-blocking sockets.
#include <bit>
#include <cstring>

#include "platform/faults.h"
#include "platform/net/internal.h"
#include "platform/net/posix.h"

namespace platform::net {
namespace {

constexpr WORD kHighestVersion = MAKEWORD(2, 2);

// Kept per thread, so a failed call on one thread does not change what WSAGetLastError answers on
// another.
thread_local int lastError = 0;
int startupCount = 0;
// Handles count up from a non-zero value and skip INVALID_SOCKET, so a
// handle is never 0 (a free slot) whatever descriptors the process holds.
constexpr SOCKET kFirstHandle = 0x100;
SOCKET nextHandle = kFirstHandle;

// Answers SOCKET_ERROR so that a caller can return it directly; callers with another return type
// drop that value with a comma and give their own.
int Fail(int error)
{
    lastError = error;
    return SOCKET_ERROR;
}

// Calls of the operating system answer a negated error code.
int Result(long value)
{
    // An answer of -10035 stores 10035 and returns SOCKET_ERROR. Zero and byte counts pass through
    // and leave the last error as it was.
    return value < 0 ? Fail(static_cast<int>(-value)) : static_cast<int>(value);
}

// On null the last error is already set, so callers just return their failure value. A found
// pointer stays good while other handles come and go, because map nodes do not move.
SocketRecord* FindOrFail(SOCKET s)
{
    SocketRecord* record = Find(s);
    if (!record)
        lastError = startupCount == 0 ? WSANOTINITIALISED : WSAENOTSOCK;
    return record;
}

bool ReadEndpoint(const sockaddr* name, int length, sys::Endpoint* endpoint)
{
    if (!name || length < static_cast<int>(sizeof(sockaddr_in)))
        return Fail(WSAEFAULT), false;
    sockaddr_in address;
    // Copied out because the caller's buffer need not be aligned for sockaddr_in. Address and port
    // stay in network byte order from here on.
    std::memcpy(&address, name, sizeof address);
    if (address.sin_family != AF_INET)
        return Fail(WSAEAFNOSUPPORT), false;
    *endpoint = sys::Endpoint{address.sin_addr.s_addr, address.sin_port};
    return true;
}

// A missing or short buffer is passed over without an error, so accept and recvfrom still succeed
// for callers that do not ask for the peer.
void WriteEndpoint(sys::Endpoint endpoint, sockaddr* name, int* length)
{
    if (!name || !length || *length < static_cast<int>(sizeof(sockaddr_in)))
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = endpoint.port;
    address.sin_addr.s_addr = endpoint.address;
    std::memcpy(name, &address, sizeof address);
    *length = sizeof address;
}

// After a wrap the counter passes over handles still open: a server that
// has run for weeks keeps its listening socket from the first day.
SOCKET TakeHandle()
{
    // From INVALID_SOCKET the search goes on at 0x100; if 0x100 and 0x101 are still open it
    // settles on 0x102. The check comes before a handle is given out, so nextHandle itself may
    // hold a value that is not usable.
    while (nextHandle < kFirstHandle || nextHandle == INVALID_SOCKET || Table().count(nextHandle) != 0)
        nextHandle = nextHandle == INVALID_SOCKET ? kFirstHandle : nextHandle + 1;
    return nextHandle++;
}

// The record becomes the holder of fd: closesocket or CloseAll closes it later.
SOCKET AddRecord(int fd, bool stream, StreamState state)
{
    const SOCKET handle = TakeHandle();
    SocketRecord& record = Table()[handle];
    record.fd = fd;
    record.stream = stream;
    record.state = state;
    return handle;
}

void CloseAll()
{
    // The descriptors are closed first, since clearing the table drops the only note of them kept
    // here.
    for (auto& [handle, record] : Table())
        sys::Close(record.fd);
    Table().clear();
}

} // namespace

std::map<SOCKET, SocketRecord>& Table()
{
    static std::map<SOCKET, SocketRecord> table;
    return table;
}

SocketRecord* Find(SOCKET s)
{
    auto found = Table().find(s);
    return found == Table().end() ? nullptr : &found->second;
}

void SetLastError(int error)
{
    lastError = error;
}

// Takes the value unchecked; TakeHandle moves on from one that is too low, invalid or in use.
void SetNextHandle(SOCKET handle)
{
    nextHandle = handle;
}

int SetKeepAlive(SOCKET s, int idleSeconds, int intervalSeconds, int count)
{
    SocketRecord* record = FindOrFail(s);
    if (!record)
        return SOCKET_ERROR;
    // Keep-alive is refused for datagram sockets, and a zero or negative time or count gets the
    // same WSAEINVAL.
    if (!record->stream || idleSeconds < 1 || intervalSeconds < 1 || count < 1)
        return Fail(WSAEINVAL);
    return Result(sys::SetKeepAlive(record->fd, idleSeconds, intervalSeconds, count));
}

int GetKeepAlive(SOCKET s, KeepAlive* settings)
{
    SocketRecord* record = FindOrFail(s);
    if (!record)
        return SOCKET_ERROR;
    if (!settings)
        return Fail(WSAEFAULT);
    return Result(sys::GetKeepAlive(record->fd, &settings->on, &settings->idleSeconds, &settings->intervalSeconds,
                                    &settings->count));
}

// The length is converted to an unsigned size without a check, so the caller must not pass a
// negative one.
int SendToFrom(SOCKET s, const char* buffer, int length, const sockaddr_in& to, const in_addr& from)
{
    SocketRecord* record = FindOrFail(s);
    if (!record)
        return SOCKET_ERROR;
    const sys::Endpoint destination{to.sin_addr.s_addr, to.sin_port};
    return Result(sys::SendToFrom(record->fd, buffer, static_cast<std::size_t>(length), destination, from.s_addr));
}

} // namespace platform::net

using platform::net::SocketRecord;
using platform::net::StreamState;
namespace net = platform::net;
namespace sys = platform::net::sys;

// Failures are returned as the error code itself and the last error is not set, unlike the other
// calls here.
int WSAStartup(WORD versionRequested, WSADATA* data)
{
    long code = WSASYSNOTREADY;
    if (platform::faults::Active("net.WSAStartup", &code))
        return static_cast<int>(code);
    if (!data)
        return WSAEFAULT;
    // The low byte is the major version, so a request for 0.x is refused.
    if ((versionRequested & 0xFF) < 1)
        return WSAVERNOTSUPPORTED;
    std::memset(data, 0, sizeof *data);
    const WORD requested = versionRequested > net::kHighestVersion ? net::kHighestVersion : versionRequested;
    data->wVersion = requested;
    data->wHighVersion = net::kHighestVersion;
    std::strcpy(data->szDescription, "POSIX sockets, IPv4");
    std::strcpy(data->szSystemStatus, "Running");
    // Counted only on success, so a failed start needs no WSACleanup.
    ++net::startupCount;
    return 0;
}

int WSACleanup()
{
    if (platform::faults::Active("net.WSACleanup"))
        return net::Fail(WSAENETDOWN);
    if (net::startupCount == 0)
        return net::Fail(WSANOTINITIALISED);
    // Only the last matching cleanup tears down: after two startups the first call leaves the
    // count at 1 and the sockets open.
    if (--net::startupCount == 0) {
        net::CloseAll();
        net::StopPolling();
    }
    return 0;
}

int WSAGetLastError()
{
    return net::lastError;
}

void WSASetLastError(int error)
{
    net::lastError = error;
}

// The protocol argument is ignored. The descriptor is opened after the checks, so a refused call
// has nothing to close.
SOCKET socket(int family, int type, int)
{
    if (net::startupCount == 0)
        return net::Fail(WSANOTINITIALISED), INVALID_SOCKET;
    if (family != AF_INET)
        return net::Fail(WSAEAFNOSUPPORT), INVALID_SOCKET;
    if (type != SOCK_STREAM && type != SOCK_DGRAM)
        return net::Fail(WSAEINVAL), INVALID_SOCKET;
    if (platform::faults::Active("net.socket"))
        return net::Fail(WSAEMFILE), INVALID_SOCKET;
    const bool stream = type == SOCK_STREAM;
    const int fd = sys::OpenSocket(stream);
    if (fd < 0)
        return net::Fail(-fd), INVALID_SOCKET;
    return net::AddRecord(fd, stream, StreamState::Idle);
}

int closesocket(SOCKET s)
{
    SocketRecord* record = net::FindOrFail(s);
    if (!record)
        return SOCKET_ERROR;
    sys::Close(record->fd);
    // The record goes after its descriptor is closed, because it holds the number. Later calls
    // with this handle then fail in FindOrFail.
    net::Table().erase(s);
    return 0;
}

int shutdown(SOCKET s, int how)
{
    SocketRecord* record = net::FindOrFail(s);
    if (!record)
        return SOCKET_ERROR;
    return net::Result(sys::Shutdown(record->fd, how));
}

int bind(SOCKET s, const sockaddr* name, int nameLength)
{
    SocketRecord* record = net::FindOrFail(s);
    sys::Endpoint local;
    // The record is tested first, so a bad handle keeps its own error instead of one about the
    // address.
    if (!record || !net::ReadEndpoint(name, nameLength, &local))
        return SOCKET_ERROR;
    return net::Result(sys::Bind(record->fd, local, record->stream));
}

int listen(SOCKET s, int backlog)
{
    SocketRecord* record = net::FindOrFail(s);
    if (!record)
        return SOCKET_ERROR;
    if (!record->stream)
        return net::Fail(WSAEINVAL);
    // A backlog of 5000 becomes 4096; smaller values, negative ones included, go through as they
    // are.
    const int result = net::Result(sys::Listen(record->fd, backlog > 4096 ? 4096 : backlog));
    // The poller watches for FD_ACCEPT only in this state, so it is set once the system call has
    // succeeded.
    if (result == 0)
        record->state = StreamState::Listening;
    return result;
}

SOCKET accept(SOCKET s, sockaddr* address, int* addressLength)
{
    SocketRecord* record = net::FindOrFail(s);
    if (!record)
        return INVALID_SOCKET;
    // The poller disarms when it posts FD_ACCEPT. Arming before the checks lets the next
    // notification out even if this call finds no connection waiting.
    record->acceptArmed = true;
    if (record->state != StreamState::Listening)
        return net::Fail(WSAEINVAL), INVALID_SOCKET;
    sys::Endpoint peer;
    const int fd = sys::Accept(record->fd, &peer);
    if (fd < 0)
        return net::Fail(-fd), INVALID_SOCKET;
    // An accepted socket takes over the listening socket's event choice.
    const HWND window = record->window;
    const UINT message = record->message;
    const long events = record->events;
    const SOCKET handle = net::AddRecord(fd, true, StreamState::Connected);
    net::WriteEndpoint(peer, address, addressLength);
    // The new record is already Connected, so if FD_WRITE was chosen, WSAAsyncSelect marks it due
    // for the next pass.
    if (events != 0)
        WSAAsyncSelect(handle, window, message, events);
    return handle;
}

int connect(SOCKET s, const sockaddr* name, int nameLength)
{
    SocketRecord* record = net::FindOrFail(s);
    sys::Endpoint remote;
    if (!record || !net::ReadEndpoint(name, nameLength, &remote))
        return SOCKET_ERROR;
    if (platform::faults::Active("net.connect"))
        return net::Fail(WSAENETUNREACH);
    const int result = sys::Connect(record->fd, remote);
    // A datagram socket has its answer at once and stays Idle, the state in which the poller looks
    // for its FD_READ.
    if (!record->stream)
        return result == 0 ? 0 : net::Fail(-result);
    // A non-blocking connection always answers "would block"; how it ended
    // comes by FD_CONNECT, even when the operating system knew at once.
    if (result == 0 || -result == WSAECONNREFUSED) {
        // The outcome is stored for the next polling pass, which posts it instead of asking the
        // system: 0 for success, WSAECONNREFUSED for a refusal.
        record->connectDecided = true;
        record->connectError = -result;
    } else if (-result != WSAEWOULDBLOCK) {
        // Other errors are told here directly, and the state stays as it was, so no FD_CONNECT
        // follows from this call.
        return net::Fail(-result);
    }
    record->state = StreamState::Connecting;
    return net::Fail(WSAEWOULDBLOCK);
}

int getsockname(SOCKET s, sockaddr* name, int* nameLength)
{
    SocketRecord* record = net::FindOrFail(s);
    if (!record)
        return SOCKET_ERROR;
    // Checked here because WriteEndpoint would skip a bad buffer silently and the call would look
    // successful.
    if (!name || !nameLength || *nameLength < static_cast<int>(sizeof(sockaddr_in)))
        return net::Fail(WSAEFAULT);
    sys::Endpoint local;
    const int result = sys::LocalEndpoint(record->fd, &local);
    if (result < 0)
        return net::Fail(-result);
    net::WriteEndpoint(local, name, nameLength);
    return 0;
}

int send(SOCKET s, const char* buffer, int length, int)
{
    SocketRecord* record = net::FindOrFail(s);
    if (!record)
        return SOCKET_ERROR;
    if (length < 0)
        return net::Fail(WSAEINVAL);
    const long sent = sys::Send(record->fd, buffer, static_cast<std::size_t>(length));
    // Makes the poller watch for room to write and then post one FD_WRITE. A send that took only
    // part of the bytes does not set it.
    if (sent == -WSAEWOULDBLOCK)
        record->writeAwaited = true;
    return net::Result(sent);
}

int sendto(SOCKET s, const char* buffer, int length, int, const sockaddr* to, int toLength)
{
    SocketRecord* record = net::FindOrFail(s);
    sys::Endpoint destination;
    if (!record || !net::ReadEndpoint(to, toLength, &destination))
        return SOCKET_ERROR;
    if (length < 0)
        return net::Fail(WSAEINVAL);
    const long sent = sys::SendTo(record->fd, buffer, static_cast<std::size_t>(length), destination);
    // As in send, a full buffer is what earns a later FD_WRITE.
    if (sent == -WSAEWOULDBLOCK)
        record->writeAwaited = true;
    return net::Result(sent);
}

int recv(SOCKET s, char* buffer, int length, int)
{
    SocketRecord* record = net::FindOrFail(s);
    if (!record)
        return SOCKET_ERROR;
    // Posting FD_READ disarmed it. Arming on each call, before the length check, means data left
    // unread is announced again on a later pass.
    record->readArmed = true;
    if (length < 0)
        return net::Fail(WSAEINVAL);
    return net::Result(sys::Receive(record->fd, buffer, static_cast<std::size_t>(length)));
}

int recvfrom(SOCKET s, char* buffer, int length, int, sockaddr* from, int* fromLength)
{
    SocketRecord* record = net::FindOrFail(s);
    if (!record)
        return SOCKET_ERROR;
    record->readArmed = true;
    if (length < 0)
        return net::Fail(WSAEINVAL);
    sys::Endpoint source;
    const long received = sys::ReceiveFrom(record->fd, buffer, static_cast<std::size_t>(length), &source);
    // The source is filled in only by a successful receive, so on failure the caller's buffers
    // stay untouched.
    if (received >= 0)
        net::WriteEndpoint(source, from, fromLength);
    return net::Result(received);
}

std::uint16_t htons(std::uint16_t host)
{
    if constexpr (std::endian::native == std::endian::big)
        return host;
    // 0x1234 gives 0x12 | 0x123400, and the cast to 16 bits leaves 0x3412.
    return static_cast<std::uint16_t>((host >> 8) | (host << 8));
}

std::uint16_t ntohs(std::uint16_t network)
{
    // Swapping two bytes is its own inverse, so one function serves both directions.
    return htons(network);
}

ULONG inet_addr(const char* dotted)
{
    std::uint32_t address;
    if (!dotted || !sys::ParseDotted(dotted, &address))
        return INADDR_NONE;
    return address;
}
