/*
 * Runs a real server on a loopback socket and checks what a client sees on the wire, after a table
 * test of the endpoint parser. The fixture asks for port 0, so the system picks a free port, which
 * is read back and handed to the client helpers. The handler shares an atomic counter with the
 * test body, which lets a test tell a request refused by the server itself from one that reached
 * the handler. Limits must be filled in before the server starts, because they are passed along
 * with the start.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/http.h"
#include "tests/support/HttpClient.h"

namespace {

using platform::http::Reply;
using testsupport::HttpExchange;
using testsupport::HttpRequest;

// A server of one page and a counter of the requests that reached it.
class HttpServer : public ::testing::Test {
protected:
    // A failed assertion here leaves only this function: the test is marked as failed, but the
    // test body that called it goes on.
    void Start(const platform::http::Limits& limits = platform::http::Limits{})
    {
        std::string error;
        const bool started = server.Start(
            platform::http::Endpoint{"127.0.0.1", 0},
            [this](const std::string& path) {
                // Counted before the path is looked at, so a request for a missing page counts as
                // well.
                ++answered;
                return path == "/page" ? Reply{200, "text/plain; charset=utf-8", "the page\n"}
                                       : platform::http::NotFound();
            },
            &error, limits);
        ASSERT_TRUE(started) << error;
        port = server.Port();
        ASSERT_GT(port, 0);
    }

    platform::http::Server server;
    // Atomic because the handler may run on a thread of the server while the test reads the count.
    std::atomic<int> answered{0};
    // Zero until Start has read back the port the system chose.
    int port = 0;
};

} // namespace

// A bare port leaves the address empty, and the port must lie from 1 to 65535. An IPv6 address
// needs its brackets and a colon before the port: "::1:8080" and "[::1]8080" are both refused.
// Host names such as "localhost" are refused too.
TEST(HttpEndpoint, PortsAndNumericAddresses)
{
    const struct {
        const char* text;
        bool valid;
        const char* address;
        int port;
    } cases[] = {
        {"8080", true, "", 8080},
        {"0.0.0.0:8080", true, "0.0.0.0", 8080},
        {"192.168.1.20:1", true, "192.168.1.20", 1},
        {"[::1]:65535", true, "::1", 65535},
        {"0", false, "", 0},
        {"65536", false, "", 0},
        {"80a", false, "", 0},
        {"", false, "", 0},
        {"localhost:8080", false, "", 0},
        {"::1:8080", false, "", 0},
        {"[::1]8080", false, "", 0},
        {"1.2.3:80", false, "", 0},
    };
    for (const auto& c : cases) {
        platform::http::Endpoint endpoint;
        std::string error;
        EXPECT_EQ(platform::http::ParseEndpoint(c.text, &endpoint, &error), c.valid) << c.text;
        // Address and port are compared only after a success. After a failure the one promise
        // checked is that a reason was given.
        if (c.valid) {
            EXPECT_EQ(endpoint.address, c.address) << c.text;
            EXPECT_EQ(endpoint.port, c.port) << c.text;
        } else {
            EXPECT_FALSE(error.empty()) << c.text;
        }
    }
}

TEST_F(HttpServer, AnswersGetAndHeadOfItsPathsOnly)
{
    Start();
    const auto page = HttpRequest(port, "/page");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "the page\n");
    EXPECT_NE(page.headers.find("Cache-Control: no-store"), std::string::npos) << page.headers;
    // The handler compares the path with "/page" exactly, so getting the page here shows that the
    // query was cut off before the handler was called.
    const auto withQuery = HttpRequest(port, "/page?n=3");
    EXPECT_EQ(withQuery.body, "the page\n");
    const auto head = HttpRequest(port, "/page", "HEAD");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body, "");
    // The path is "<script>" with its brackets percent-encoded. The word itself must be missing
    // from the 404 page, so neither the encoded nor the decoded form may be repeated there.
    const auto missing = HttpRequest(port, "/%3Cscript%3E");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body.find("script"), std::string::npos) << "the path is echoed: " << missing.body;
    // A 405 answer has to name the methods that are allowed, so the header is checked along with
    // the status.
    for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS", "PATCH", "TRACE"}) {
        const auto refused = HttpRequest(port, "/page", method);
        EXPECT_EQ(refused.status, 405) << method;
        EXPECT_NE(refused.headers.find("Allow: GET, HEAD"), std::string::npos) << refused.headers;
    }
}

// Requests too large for a connection's memory, or that are not HTTP, are
// refused with a client error and never reach the handler. For bytes that
// are no request line at all the connection is simply closed; so may be one
// whose rest was still arriving when the refusal went out (the kernel then
// resets it, and the answer may be lost with the reset).
// A browser's next request reuses its connection.
TEST_F(HttpServer, AConnectionServesOneRequestAfterAnother)
{
    Start();
    // Both requests go out on one connection, and the second asks for it to be closed, so the
    // exchange comes to an end.
    const auto answer = HttpExchange(port, "GET /page HTTP/1.1\r\nHost: x\r\n\r\n"
                                           "GET /page HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(answer.status, 200);
    // What follows the first answer's headers is its nine-byte page and then the whole second
    // answer. Finding this text at position 0 shows that both came back in order with nothing
    // between them.
    EXPECT_EQ(answer.body.find("the page\nHTTP/1.1 200"), 0u) << answer.body;
    EXPECT_EQ(answered.load(), 2);
}

TEST_F(HttpServer, OversizedAndMalformedRequestsAreRefused)
{
    Start();
    const std::string huge(40000, 'a');
    // The answers allowed: a status from `lowest` to `highest`, or none at
    // all when `mayClose`.
    const struct {
        // The last case has the empty range from 0 to -1, which no status can satisfy, so it
        // passes only when the connection is closed without an answer.
        std::string request;
        bool mayClose;
        int lowest;
        int highest;
    } cases[] = {
        {"GET /page HTTP/1.1\r\nHost: x\r\nX-Big: " + huge + "\r\n\r\n", true, 400, 431},
        {"GET /" + huge + " HTTP/1.1\r\nHost: x\r\n\r\n", true, 400, 431},
        {"GET  /page HTTP/1.1 x\r\nHost: x\r\n\r\n", false, 400, 400},
        {"GET /page HTTP/1.1\r\nHost x\r\n\r\n", false, 400, 400},
        {"GET /page HTTP/7.0\r\nHost: x\r\n\r\n", false, 400, 505},
        {"GET /page HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc", false, 400, 400},
        {"GET /page HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", false, 400, 400},
        {"GARBAGE\r\n\r\n", true, 0, -1},
    };
    for (const auto& c : cases) {
        // A status of 0 stands for no answer at all, which passes only where the case allows a
        // close.
        const int status = HttpExchange(port, c.request).status;
        EXPECT_TRUE((c.mayClose && status == 0) || (status >= c.lowest && status <= c.highest))
            << c.request.substr(0, 40) << " answered " << status;
    }
    // Has to come before the request below, which does reach the handler and raises the count to
    // 1.
    EXPECT_EQ(answered.load(), 0);
    EXPECT_EQ(HttpRequest(port, "/page").status, 200) << "the server no longer answers";
}

TEST_F(HttpServer, HoldsABoundedNumberOfConnections)
{
    platform::http::Limits limits;
    // Small enough to fill by hand: four idle connections take every place, and the fifth must be
    // closed by the server.
    limits.connections = 4;
    Start(limits);
    std::vector<int> idle;
    for (int i = 0; i < limits.connections; ++i)
        idle.push_back(testsupport::ConnectLoopback(port));
    // Let the server take them all before the one too many comes.
    for (int fd : idle)
        ASSERT_FALSE(testsupport::ClosedByPeer(fd, 100));
    const int extra = testsupport::ConnectLoopback(port);
    EXPECT_TRUE(testsupport::ClosedByPeer(extra, 2000)) << "a fifth connection was kept";
    ::close(extra);
    for (int fd : idle)
        ::close(fd);
    // Once they are gone, the server answers again.
    HttpRequest(port, "/page");
    // The request before this one goes unchecked, since the server may not yet have noticed that
    // the idle connections are gone. This one has to succeed.
    EXPECT_EQ(HttpRequest(port, "/page").status, 200);
}

// A client that sends its request a byte at a time, or nothing at all, is
// dropped when its time is up, however often it sends.
TEST_F(HttpServer, SlowAndIdleClientsAreDropped)
{
    platform::http::Limits limits;
    limits.secondsPerRequest = 1;
    Start(limits);
    const int idle = testsupport::ConnectLoopback(port);
    const int slow = testsupport::ConnectLoopback(port);
    // The blank line that ends the headers is left out, so the request stays incomplete even when
    // every byte has been sent. At about 100 ms a byte it would take several seconds, far over the
    // limit of one.
    const std::string request = "GET /page HTTP/1.1\r\nHost: x\r\nX-Slow: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n";
    bool dropped = false;
    for (std::size_t i = 0; i < request.size() && !dropped; ++i) {
        // MSG_NOSIGNAL makes a write to a closed connection return an error. Without it the
        // SIGPIPE signal would end the whole test program.
        if (::send(slow, &request[i], 1, MSG_NOSIGNAL) != 1)
            dropped = true;
        // The check also serves as the pause between two bytes, and it is skipped once a failed
        // send has settled the matter.
        dropped = dropped || testsupport::ClosedByPeer(slow, 100);
    }
    EXPECT_TRUE(dropped) << "a client sending a byte every 100 ms was kept for " << request.size() / 10.0 << " s";
    EXPECT_TRUE(testsupport::ClosedByPeer(idle, 3000));
    ::close(idle);
    ::close(slow);
    EXPECT_EQ(HttpRequest(port, "/page").status, 200);
}

// A second server is started on the port the first one holds. The message must carry both the
// address with its port and the system's reason, so that a user can tell which setting to change.
TEST_F(HttpServer, APortTakenIsToldWithTheAddressAndTheReason)
{
    Start();
    platform::http::Server second;
    std::string error;
    EXPECT_FALSE(second.Start(
        platform::http::Endpoint{"127.0.0.1", port}, [](const std::string&) { return Reply{}; }, &error));
    EXPECT_NE(error.find("127.0.0.1:" + std::to_string(port)), std::string::npos) << error;
    EXPECT_NE(error.find("in use"), std::string::npos) << error;
    // Stop is called on a server that never started, and then once more, since neither call may do
    // harm.
    second.Stop();
    second.Stop();
}

// With only a port, both loopback addresses answer, on the same port.
TEST(HttpServerLoopback, OnlyAPortListensOnBothLoopbacks)
{
    platform::http::Server server;
    std::string error;
    ASSERT_TRUE(server.Start(
        platform::http::Endpoint{"", 0},
        [](const std::string&) {
            return Reply{200, "text/plain", "yes"};
        },
        &error))
        << error;
    EXPECT_EQ(HttpRequest(server.Port(), "/").body, "yes");
    // The description names "[::1]" when the IPv6 listener is open. A machine without that address
    // skips the rest of the test instead of failing it.
    if (server.Where().find("[::1]") == std::string::npos)
        GTEST_SKIP() << "this machine has no IPv6 loopback";
    // Port 0 was asked for, yet both listeners must end up on the same number.
    EXPECT_EQ(server.Where(),
              "127.0.0.1:" + std::to_string(server.Port()) + " and [::1]:" + std::to_string(server.Port()));
    // An IPv6 socket is used directly here, so the answer can come only from the listener on ::1.
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(static_cast<std::uint16_t>(server.Port()));
    address.sin6_addr = in6addr_loopback;
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // "Connection: close" makes the server end the connection after its answer. The read loop
    // below depends on that, as it stops when recv returns 0.
    const std::string request = "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    std::string answer;
    char buffer[4096];
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
}
