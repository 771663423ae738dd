// The only file of the layer that sees the C library's socket interface.
#include "platform/net/posix.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace platform::net::sys {
namespace {

// Codes of the socket interface the layer stands in for.
int ToSocketError(int error)
{
    // EAGAIN and EINPROGRESS share 10035, so a connection under way reads like any call that would
    // block. An errno without a case falls to 10022, the same code as EINVAL.
    switch (error) {
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES:
    case EPERM: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE:
    case ENFILE: return 10024;
    case EAGAIN: return 10035;
    case EINPROGRESS: return 10035;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EMSGSIZE: return 10040;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ECONNABORTED: return 10053;
    case ECONNRESET:
    case EPIPE: return 10054;
    case ENOBUFS:
    case ENOMEM: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case EHOSTUNREACH: return 10065;
    default: return 10022;
    }
}

// Call this straight after the failing call, before anything else can overwrite errno. The minus
// sign keeps errors apart from descriptors and byte counts: ECONNREFUSED becomes -10061.
int Failed()
{
    return -ToSocketError(errno);
}

sockaddr_in ToAddress(Endpoint endpoint)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port and address arrive in network byte order and are copied as they are; an htons here
    // would swap the port a second time.
    address.sin_port = endpoint.port;
    address.sin_addr.s_addr = endpoint.address;
    return address;
}

Endpoint FromAddress(const sockaddr_in& address)
{
    return Endpoint{address.sin_addr.s_addr, address.sin_port};
}

} // namespace

int OpenSocket(bool stream)
{
    // Setting both flags at creation leaves no moment in which the descriptor could block or be
    // inherited by a program started from another thread.
    const int fd = ::socket(AF_INET, (stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    return fd < 0 ? Failed() : fd;
}

void Close(int fd)
{
    ::close(fd);
}

int Shutdown(int fd, int how)
{
    // 0 ends receiving, 1 ends sending, and any other value ends both.
    const int mode = how == 0 ? SHUT_RD : how == 1 ? SHUT_WR : SHUT_RDWR;
    return ::shutdown(fd, mode) < 0 ? Failed() : 0;
}

int Bind(int fd, Endpoint local, bool stream)
{
    // A restarted server must get its port back while old connections of
    // the previous run linger in TIME_WAIT.
    if (stream) {
        // Streams only: on Linux this option would let two datagram sockets that both set it bind
        // the same port.
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    const sockaddr_in address = ToAddress(local);
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0 ? Failed() : 0;
}

int Listen(int fd, int backlog)
{
    return ::listen(fd, backlog) < 0 ? Failed() : 0;
}

int Accept(int fd, Endpoint* peer)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // On Linux an accepted socket does not inherit the listener's non-blocking mode, so both flags
    // are given again. `peer` is written only on success.
    const int accepted = ::accept4(fd, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (accepted < 0)
        return Failed();
    *peer = FromAddress(address);
    return accepted;
}

int Connect(int fd, Endpoint remote)
{
    const sockaddr_in address = ToAddress(remote);
    // The socket is non-blocking, so a TCP attempt normally answers -10035 while it is under way;
    // PendingError gives the outcome once the socket polls writable. 0 means it was settled at
    // once.
    return ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0 ? Failed() : 0;
}

int LocalEndpoint(int fd, Endpoint* local)
{
    // After a bind to port 0 this is how the port chosen by the kernel is learned.
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) < 0)
        return Failed();
    *local = FromAddress(address);
    return 0;
}

long Send(int fd, const char* buffer, std::size_t length)
{
    // Without MSG_NOSIGNAL, writing to a stream whose peer has gone would raise SIGPIPE and by
    // default end the process; with it the call fails with EPIPE, answered as -10054. A stream may
    // take fewer bytes than asked, so the caller must send the rest.
    const ssize_t sent = ::send(fd, buffer, length, MSG_NOSIGNAL);
    return sent < 0 ? Failed() : static_cast<long>(sent);
}

long SendTo(int fd, const char* buffer, std::size_t length, Endpoint to)
{
    const sockaddr_in address = ToAddress(to);
    const ssize_t sent =
        ::sendto(fd, buffer, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return sent < 0 ? Failed() : static_cast<long>(sent);
}

// Sends one datagram with `from` as its source address, for this packet only, by attaching an
// IP_PKTINFO control message. The source port is still the socket's own.
long SendToFrom(int fd, const char* buffer, std::size_t length, Endpoint to, std::uint32_t from)
{
    sockaddr_in address = ToAddress(to);
    iovec data{const_cast<char*>(buffer), length};
    // The buffer is aligned for the cmsghdr read through it. CMSG_SPACE counts the trailing
    // padding and sizes the buffer; CMSG_LEN below leaves it out and goes into the header.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message{};
    message.msg_name = &address;
    message.msg_namelen = sizeof address;
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // CMSG_FIRSTHDR works from msg_control and msg_controllen, so both must be set before it; with
    // too short a length it gives null.
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    // The interface index stays 0, which leaves the choice of interface to routing. The struct is
    // copied in with memcpy because CMSG_DATA need not be aligned for it.
    in_pktinfo info{};
    info.ipi_spec_dst.s_addr = from;
    std::memcpy(CMSG_DATA(header), &info, sizeof info);
    const ssize_t sent = ::sendmsg(fd, &message, MSG_NOSIGNAL);
    return sent < 0 ? Failed() : static_cast<long>(sent);
}

long Receive(int fd, char* buffer, std::size_t length)
{
    // On a stream, 0 for a non-empty buffer means the peer has finished sending; an empty queue
    // answers -10035 instead.
    const ssize_t received = ::recv(fd, buffer, length, 0);
    return received < 0 ? Failed() : static_cast<long>(received);
}

long ReceiveFrom(int fd, char* buffer, std::size_t length, Endpoint* from)
{
    sockaddr_in address{};
    iovec data{buffer, length};
    msghdr message{};
    message.msg_name = &address;
    message.msg_namelen = sizeof address;
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    // recvmsg is used because it reports truncation in msg_flags; a plain recvfrom would return
    // just the shortened length.
    const ssize_t received = ::recvmsg(fd, &message, 0);
    if (received < 0)
        return Failed();
    *from = FromAddress(address);
    // The kernel cuts an oversized datagram silently; a cut picture must
    // never pass for a whole one.
    if (message.msg_flags & MSG_TRUNC)
        return -ToSocketError(EMSGSIZE);
    return static_cast<long>(received);
}

int PeekStream(int fd)
{
    char byte;
    // MSG_PEEK leaves the byte queued, so the next Receive still gets it.
    const ssize_t peeked = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (peeked < 0)
        return Failed();
    return peeked > 0 ? 1 : 0;
}

// Unlike the calls above, this answers error codes as positive numbers. Reading SO_ERROR also
// clears it, so a failure is reported once and the caller must keep the result.
int PendingError(int fd)
{
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) < 0)
        return ToSocketError(errno);
    return error == 0 ? 0 : ToSocketError(error);
}

void Poll(PollEntry* entries, std::size_t count)
{
    // Kept between passes: the pump polls on every pass of the loop.
    static std::vector<pollfd> fds;
    // The array is shared by all calls, so they must not overlap between threads. Old contents do
    // no harm: fd and events are rewritten below, and poll fills in revents.
    fds.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        fds[i].fd = entries[i].fd;
        fds[i].events = static_cast<short>((entries[i].wantRead ? POLLIN : 0) | (entries[i].wantWrite ? POLLOUT : 0));
    }
    // A timeout of 0 returns at once. If poll fails, the result flags keep whatever the caller had
    // in them.
    if (::poll(fds.data(), fds.size(), 0) < 0)
        return;
    for (std::size_t i = 0; i < count; ++i) {
        entries[i].readable = (fds[i].revents & POLLIN) != 0;
        entries[i].writable = (fds[i].revents & POLLOUT) != 0;
        // poll reports these conditions even when neither read nor write was asked for. An entry
        // can be readable and broken together, for example when data is still queued after a
        // hang-up.
        entries[i].broken = (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    }
}

int SetKeepAlive(int fd, int idleSeconds, int intervalSeconds, int count)
{
    const int on = 1;
    // The chain stops at the first option that fails, and those already set stay in force.
    if (::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) < 0 ||
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idleSeconds, sizeof idleSeconds) < 0 ||
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &intervalSeconds, sizeof intervalSeconds) < 0 ||
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count) < 0)
        return Failed();
    return 0;
}

int GetKeepAlive(int fd, bool* on, int* idleSeconds, int* intervalSeconds, int* count)
{
    int enabled = 0;
    socklen_t length = sizeof enabled;
    // Fetches one int option. The outputs are filled one by one, so after an error some of them
    // may already have changed.
    auto read = [fd](int level, int name, int* value) {
        socklen_t size = sizeof *value;
        return ::getsockopt(fd, level, name, value, &size) == 0;
    };
    if (::getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &enabled, &length) < 0 ||
        !read(IPPROTO_TCP, TCP_KEEPIDLE, idleSeconds) || !read(IPPROTO_TCP, TCP_KEEPINTVL, intervalSeconds) ||
        !read(IPPROTO_TCP, TCP_KEEPCNT, count))
        return Failed();
    *on = enabled != 0;
    return 0;
}

bool ParseDotted(const char* text, std::uint32_t* address)
{
    in_addr parsed{};
    if (::inet_aton(text, &parsed) == 0)
        return false;
    *address = parsed.s_addr;
    return true;
}

bool LookupName(const char* name, std::uint32_t* address)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    // This can block while the resolver waits for an answer. The AF_INET hint limits results to
    // IPv4, which the cast below relies on; only the first address is used.
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || !found)
        return false;
    *address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return true;
}

} // namespace platform::net::sys
