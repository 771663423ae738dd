#include "tests/support/HttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>

namespace testsupport {

int ConnectLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

bool ClosedByPeer(int fd, int timeoutMs)
{
    pollfd wait{fd, POLLIN, 0};
    if (::poll(&wait, 1, timeoutMs) <= 0)
        return false;
    // An orderly close also makes the socket readable, so only recv can tell it from data: 0 means
    // end of stream, 1 means the server sent something, and that byte is consumed.
    char byte = 0;
    const ssize_t got = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno == ECONNRESET);
}

HttpAnswer HttpExchange(int port, const std::string& request, int timeoutMs)
{
    HttpAnswer answer;
    const int fd = ConnectLoopback(port);
    if (fd < 0)
        return answer;
    // A server may answer and close before it has read everything.
    (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string received;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The time left is worked out anew on each pass, so a server that trickles bytes cannot
        // stretch the total wait past timeoutMs.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd wait{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[65536];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        received.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    const auto headersEnd = received.find("\r\n\r\n");
    if (received.rfind("HTTP/1.", 0) != 0 || headersEnd == std::string::npos)
        return answer;
    // The code starts at index 9, after "HTTP/1.1 "; in "HTTP/1.1 404 Not Found" atoi reads 404
    // and stops at the space.
    answer.status = std::atoi(received.c_str() + 9);
    answer.headers = received.substr(0, headersEnd);
    answer.body = received.substr(headersEnd + 4);
    return answer;
}

int FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    // The port stays zero, which makes bind pick a free one; getsockname then reveals it. The
    // socket is closed before returning, so nothing reserves the port for the caller.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

// The thread is the last member declared, so both atomics are initialised before the loop can
// touch them.
PageReader::PageReader(int port, std::vector<std::string> paths)
    : thread([this, port, paths = std::move(paths)] {
          while (!stop.load())
              for (const std::string& path : paths)
                  if (HttpRequest(port, path, "GET").status == 200)
                      ++answered;
                  else
                      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      })
{
}

PageReader::~PageReader()
{
    // The flag is looked at once per round over the paths, so join waits for the round in progress
    // to finish.
    stop = true;
    thread.join();
}

HttpAnswer HttpRequest(int port, const std::string& path, const std::string& method)
{
    // Without "Connection: close" the server could keep the connection open, and the exchange
    // would last until its timeout.
    return HttpExchange(port, method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

} // namespace testsupport
