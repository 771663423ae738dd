// A small HTTP server for status pages and metrics, on a thread of its own:
// it answers GET and HEAD of a fixed set of paths and nothing else, holds a
// bounded number of connections, and gives each request a bounded time, so
// that no client, however slow or hostile, reaches the program's own work.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform::http {

// Where to listen. Addresses are numeric only: naming a host would ask the
// resolver, and a status page has no business waiting for one.
struct Endpoint {
    std::string address; // dotted IPv4 or bare IPv6; empty: the loopback pair
    int port = 0;        // 0: a free port, for tests
};

// "PORT", "A.B.C.D:PORT" or "[IPV6]:PORT". False with `error` set when the
// text is none of those.
bool ParseEndpoint(const std::string& text, Endpoint* endpoint, std::string* error);

struct Reply {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
};

// Answers one GET (or HEAD) of `path` (without its query), on the server's
// thread. A path it does not know answers NotFound().
using Handler = std::function<Reply(const std::string& path)>;
Reply NotFound();

struct Limits {
    int connections = 16;
    // From a connection's start, or the end of its previous request, to the
    // end of the next answer; a client slower than that is dropped.
    int secondsPerRequest = 10;
    // What one connection may hold of a request; a larger one is refused.
    int requestBytes = 16 * 1024;
};

class Server {
public:
    Server();
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Listens and starts the thread. False with `error` naming the address
    // and the reason when the port cannot be taken.
    bool Start(const Endpoint& endpoint, Handler handler, std::string* error, const Limits& limits = Limits{});
    // Stops the thread and closes every connection; safe to repeat.
    void Stop();

    // The port listened on (the one the kernel chose, for port 0).
    int Port() const;
    // The addresses listened on, for the log ("127.0.0.1:8080 and [::1]:8080").
    const std::string& Where() const;

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace platform::http
