#include "fuzz/RawPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fuzzing {
namespace {

sockaddr_in Loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A timeout (0) and a poll error (-1) both give false; poll skips a negative descriptor, so that
// just waits out the time.
bool Readable(int descriptor, int waitMs)
{
    pollfd entry{descriptor, POLLIN, 0};
    return poll(&entry, 1, waitMs) == 1;
}

} // namespace

RawPeer::~RawPeer()
{
    CloseConnection();
    Close(listener);
    Close(datagrams);
}

bool RawPeer::Listen()
{
    listener = socket(AF_INET, SOCK_STREAM, 0);
    datagrams = socket(AF_INET, SOCK_DGRAM, 0);
    // Port 0 asks the system for a free one; getsockname writes the pick back into local, which
    // the datagram bind then reuses.
    sockaddr_in local = Loopback(0);
    socklen_t length = sizeof local;
    if (listener < 0 || datagrams < 0 || bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        listen(listener, 16) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return false;
    port = ntohs(local.sin_port);
    return bind(datagrams, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
}

bool RawPeer::Accept(int waitMs)
{
    // The earlier connection is dropped even when no new one arrives.
    CloseConnection();
    if (!Readable(listener, waitMs))
        return false;
    connection = accept(listener, nullptr, nullptr);
    return connection >= 0;
}

void RawPeer::CloseConnection()
{
    Close(connection);
    connection = -1;
    // Replies now wait for the next datagram received, so the earlier sender's port is not used
    // again.
    heardFrom = false;
}

void RawPeer::SendStream(const std::uint8_t* data, std::size_t size)
{
    Send(connection, data, size);
}

void RawPeer::EndStream()
{
    // Shuts only the sending half; the descriptor stays open until CloseConnection.
    if (connection >= 0)
        shutdown(connection, SHUT_WR);
}

bool RawPeer::ReceiveDatagram(std::uint8_t* out, std::size_t capacity, std::size_t* size, int waitMs)
{
    if (!Readable(datagrams, waitMs))
        return false;
    sockaddr_in source{};
    socklen_t length = sizeof source;
    const ssize_t received = recvfrom(datagrams, out, capacity, 0, reinterpret_cast<sockaddr*>(&source), &length);
    if (received < 0)
        return false;
    *size = static_cast<std::size_t>(received);
    heardFrom = true;
    replyPort = ntohs(source.sin_port);
    return true;
}

void RawPeer::SendDatagram(const std::uint8_t* data, std::size_t size)
{
    if (!heardFrom)
        return;
    const sockaddr_in to = Loopback(replyPort);
    sendto(datagrams, data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void RawPeer::SendDatagramFromElsewhere(const std::uint8_t* data, std::size_t size)
{
    if (heardFrom)
        SendDatagramTo(replyPort, data, size);
}

int RawPeer::Connect(int port)
{
    const int descriptor = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in to = Loopback(port);
    if (descriptor >= 0 && connect(descriptor, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
        return descriptor;
    Close(descriptor);
    return -1;
}

void RawPeer::Send(int descriptor, const std::uint8_t* data, std::size_t size)
{
    // MSG_NOSIGNAL makes sending to a closed peer return an error instead of raising SIGPIPE,
    // which by default ends the process.
    if (descriptor >= 0 && size > 0)
        send(descriptor, data, size, MSG_NOSIGNAL);
}

void RawPeer::Close(int descriptor)
{
    if (descriptor >= 0)
        close(descriptor);
}

void RawPeer::SendDatagramTo(int port, const std::uint8_t* data, std::size_t size)
{
    // This socket is not bound, so sendto gives it a port of its own, different from the one
    // Listen took.
    const int sender = socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in to = Loopback(port);
    if (sender >= 0)
        sendto(sender, data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    Close(sender);
}

} // namespace fuzzing
