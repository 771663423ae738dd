// A plain HTTP/1.1 client on loopback for the tests of the status servers:
// raw bytes out, whatever comes back in, so that tests can also send what no
// well-behaved client would.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct HttpAnswer {
    int status = 0; // 0: the connection closed (or timed out) without an answer
    std::string headers;
    std::string body;
};

// Sends `request` to 127.0.0.1:`port` and reads until the server closes the
// connection or `timeoutMs` passes.
HttpAnswer HttpExchange(int port, const std::string& request, int timeoutMs = 5000);
// A GET (or another `method`) of `path` that asks for the connection to close.
HttpAnswer HttpRequest(int port, const std::string& path, const std::string& method = "GET");

// A TCP port free on 127.0.0.1 just now, for a program told to listen there.
int FreeLoopbackPort();

// Asks for `paths` of 127.0.0.1:`port` over and over on a thread of its own,
// as a page left open in a browser does, until it is destroyed.
class PageReader {
public:
    PageReader(int port, std::vector<std::string> paths);
    ~PageReader();
    PageReader(const PageReader&) = delete;
    PageReader& operator=(const PageReader&) = delete;
    // Answers with status 200 so far.
    int Answered() const { return answered.load(); }

private:
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::thread thread;
};

// A TCP connection to 127.0.0.1:`port`, -1 when refused; the caller closes it.
int ConnectLoopback(int port);
// Whether the server closed `fd` (end of stream or reset) within `timeoutMs`.
bool ClosedByPeer(int fd, int timeoutMs);

} // namespace testsupport
