#include "platform/http.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <thread>
#include <vector>

namespace platform::http {

namespace {

using Clock = std::chrono::steady_clock;

// One connection being served.
struct Client {
    bool used = false;
    bool dropped = false;
    int fd = -1;
    Clock::time_point deadline;
};

struct Listener {
    MHD_Daemon* daemon = nullptr;
    int epollFd = -1;
};

std::string Describe(const sockaddr_storage& address)
{
    char text[INET6_ADDRSTRLEN] = "?";
    if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        return "[" + std::string(text) + "]:" + std::to_string(ntohs(v6.sin6_port));
    }
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(v4.sin_port));
}

bool MakeAddress(const std::string& text, int port, sockaddr_storage* address, socklen_t* length)
{
    *address = sockaddr_storage{};
    auto* v4 = reinterpret_cast<sockaddr_in*>(address);
    if (inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<std::uint16_t>(port));
        *length = sizeof(sockaddr_in);
        return true;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(address);
    if (inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<std::uint16_t>(port));
        *length = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

// A listening socket of our own, so that a port that cannot be taken is told
// with the system's reason. -errno on failure; `bound` gets the address with
// the port the kernel chose.
int OpenListeningSocket(const sockaddr_storage& address, socklen_t length, sockaddr_storage* bound)
{
    const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -errno;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (address.ss_family == AF_INET6)
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    socklen_t boundLength = sizeof *bound;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(bound), &boundLength) != 0) {
        const int error = errno;
        ::close(fd);
        return -error;
    }
    return fd;
}

// A length or a chunked body: more than a GET or HEAD may bring.
bool HasBody(MHD_Connection* connection)
{
    const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    return MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING) ||
           (length && std::strcmp(length, "0") != 0);
}

MHD_Result Queue(MHD_Connection* connection, const Reply& reply, bool html)
{
    MHD_Response* response =
        MHD_create_response_from_buffer(reply.body.size(), const_cast<char*>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response)
        return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    // The pages are whole in themselves: nothing from elsewhere may load.
    if (html)
        MHD_add_response_header(response, "Content-Security-Policy",
                                "default-src 'none'; img-src 'self'; connect-src 'self'; "
                                "script-src 'unsafe-inline'; style-src 'unsafe-inline'");
    if (reply.status == MHD_HTTP_METHOD_NOT_ALLOWED)
        MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
    const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
    MHD_destroy_response(response);
    return queued;
}

} // namespace

Reply NotFound()
{
    return Reply{404, "text/plain; charset=utf-8", "not found\n"};
}

struct Server::State {
    Handler handler;
    Limits limits;
    std::vector<Listener> listeners;
    std::vector<Client> clients;
    std::string where;
    int port = 0;
    int wakeFd = -1;
    std::atomic<bool> stopping{false};
    std::thread thread;

    Client* FreeClient()
    {
        for (Client& client : clients)
            if (!client.used)
                return &client;
        return nullptr;
    }

    Clock::time_point Deadline() const { return Clock::now() + std::chrono::seconds(limits.secondsPerRequest); }

    // A client past its time is cut off; the library then sees the end of
    // its stream and closes the connection as usual.
    void DropOverdue()
    {
        const auto now = Clock::now();
        for (Client& client : clients)
            if (client.used && !client.dropped && now >= client.deadline) {
                ::shutdown(client.fd, SHUT_RDWR);
                client.dropped = true;
            }
    }

    // Until the library or a client's deadline wants the thread; with
    // neither, until something arrives (-1): an idle server costs nothing.
    int SleepMs() const
    {
        long long sleep = -1;
        const auto sooner = [&sleep](long long ms) { sleep = sleep < 0 || ms < sleep ? ms : sleep; };
        for (const Listener& listener : listeners) {
            MHD_UNSIGNED_LONG_LONG timeout = 0;
            if (MHD_get_timeout(listener.daemon, &timeout) == MHD_YES)
                sooner(static_cast<long long>(timeout));
        }
        const auto now = Clock::now();
        for (const Client& client : clients)
            if (client.used && !client.dropped)
                sooner(std::max<long long>(
                    0, std::chrono::duration_cast<std::chrono::milliseconds>(client.deadline - now).count() + 1));
        return static_cast<int>(std::min<long long>(sleep, 60 * 1000));
    }

    void Loop()
    {
        std::vector<pollfd> waits;
        for (const Listener& listener : listeners)
            waits.push_back(pollfd{listener.epollFd, POLLIN, 0});
        waits.push_back(pollfd{wakeFd, POLLIN, 0});
        while (!stopping.load()) {
            ::poll(waits.data(), waits.size(), SleepMs());
            for (const Listener& listener : listeners)
                MHD_run(listener.daemon);
            DropOverdue();
        }
    }

    static MHD_Result Admit(void* self, const sockaddr*, socklen_t)
    {
        return static_cast<State*>(self)->FreeClient() ? MHD_YES : MHD_NO;
    }

    static void Notify(void* self, MHD_Connection* connection, void** context, MHD_ConnectionNotificationCode code)
    {
        State& state = *static_cast<State*>(self);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            Client* client = state.FreeClient();
            const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            if (!client || !info) {
                *context = nullptr;
                return;
            }
            *client = Client{true, false, info->connect_fd, state.Deadline()};
            *context = client;
        } else if (auto* client = static_cast<Client*>(*context)) {
            *client = Client{};
            *context = nullptr;
        }
    }

    // The next request on a kept-alive connection gets its own time.
    static void Completed(void* self, MHD_Connection* connection, void**, MHD_RequestTerminationCode)
    {
        const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        if (auto* client = info ? static_cast<Client*>(info->socket_context) : nullptr)
            client->deadline = static_cast<State*>(self)->Deadline();
    }

    // A refused method is answered at once; a GET or HEAD once the whole
    // request is in (answering earlier would make the library close a
    // connection the client could have kept). Nothing served here takes a
    // body: a request that brings one is refused.
    static MHD_Result Answer(void* self, MHD_Connection* connection, const char* url, const char* method, const char*,
                             const char*, size_t*, void** requestState)
    {
        const bool get = std::strcmp(method, MHD_HTTP_METHOD_GET) == 0;
        if (!get && std::strcmp(method, MHD_HTTP_METHOD_HEAD) != 0)
            return Queue(connection, Reply{405, "text/plain; charset=utf-8", "only GET and HEAD\n"}, false);
        if (HasBody(connection))
            return Queue(connection, Reply{400, "text/plain; charset=utf-8", "a GET carries no body\n"}, false);
        static char headersRead;
        if (!*requestState) {
            *requestState = &headersRead;
            return MHD_YES;
        }
        try {
            const Reply reply = static_cast<State*>(self)->handler(url);
            return Queue(connection, reply, reply.contentType.rfind("text/html", 0) == 0);
        } catch (const std::exception&) {
            return Queue(connection, Reply{500, "text/plain; charset=utf-8", "internal error\n"}, false);
        }
    }

    bool Listen(const std::string& address, int wantedPort, std::string* error)
    {
        sockaddr_storage socketAddress{};
        socklen_t length = 0;
        if (!MakeAddress(address, wantedPort, &socketAddress, &length)) {
            *error = "cannot listen on " + address + ": not a numeric address";
            return false;
        }
        sockaddr_storage bound{};
        const int fd = OpenListeningSocket(socketAddress, length, &bound);
        if (fd < 0) {
            *error = "cannot listen on " + Describe(socketAddress) + ": " + std::strerror(-fd);
            return false;
        }
        // The library's own limit stays above ours: at its limit it leaves
        // connections waiting unaccepted, where ours closes them at once.
        const unsigned flags = MHD_USE_EPOLL | (socketAddress.ss_family == AF_INET6 ? MHD_USE_IPv6 : 0);
        MHD_Daemon* daemon = MHD_start_daemon(
            flags, 0, &State::Admit, this, &State::Answer, this, MHD_OPTION_LISTEN_SOCKET, fd,
            MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(limits.connections + 1), MHD_OPTION_CONNECTION_TIMEOUT,
            static_cast<unsigned>(limits.secondsPerRequest), MHD_OPTION_CONNECTION_MEMORY_LIMIT,
            static_cast<size_t>(limits.requestBytes), MHD_OPTION_NOTIFY_CONNECTION, &State::Notify, this,
            MHD_OPTION_NOTIFY_COMPLETED, &State::Completed, this, MHD_OPTION_END);
        const MHD_DaemonInfo* info = daemon ? MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_EPOLL_FD) : nullptr;
        if (!info) {
            if (daemon)
                MHD_stop_daemon(daemon);
            else
                ::close(fd);
            *error = "cannot serve on " + Describe(bound) + ": the HTTP library would not start";
            return false;
        }
        listeners.push_back(Listener{daemon, info->epoll_fd});
        port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(bound).sin6_port
                                                 : reinterpret_cast<const sockaddr_in&>(bound).sin_port);
        where += (where.empty() ? "" : " and ") + Describe(bound);
        return true;
    }

    void Close()
    {
        stopping.store(true);
        if (wakeFd >= 0) {
            const std::uint64_t one = 1;
            if (::write(wakeFd, &one, sizeof one) < 0) {
                // The thread still ends within its longest sleep.
            }
        }
        if (thread.joinable())
            thread.join();
        for (Listener& listener : listeners)
            MHD_stop_daemon(listener.daemon);
        listeners.clear();
        if (wakeFd >= 0)
            ::close(wakeFd);
        wakeFd = -1;
    }
};

Server::Server() = default;

Server::~Server()
{
    Stop();
}

bool Server::Start(const Endpoint& endpoint, Handler handler, std::string* error, const Limits& limits)
{
    Stop();
    state = std::make_unique<State>();
    state->handler = std::move(handler);
    state->limits = limits;
    state->clients.resize(static_cast<std::size_t>(limits.connections));
    state->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    bool listening = false;
    if (endpoint.address.empty()) {
        // The IPv4 loopback must be had; the IPv6 one only where the machine
        // has it, on the same port.
        listening = state->Listen("127.0.0.1", endpoint.port, error);
        std::string ignored;
        if (listening)
            state->Listen("::1", state->port, &ignored);
    } else {
        listening = state->Listen(endpoint.address, endpoint.port, error);
    }
    if (!listening || state->wakeFd < 0) {
        if (listening)
            *error = "cannot serve on " + state->where + ": " + std::strerror(errno);
        state->Close();
        state.reset();
        return false;
    }
    state->thread = std::thread([s = state.get()] { s->Loop(); });
    return true;
}

void Server::Stop()
{
    if (state)
        state->Close();
    state.reset();
}

int Server::Port() const
{
    return state ? state->port : 0;
}

const std::string& Server::Where() const
{
    static const std::string nowhere;
    return state ? state->where : nowhere;
}

} // namespace platform::http
