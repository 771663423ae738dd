// The image server's side, fed by hostile installations on loopback: each
// input is a run of records, each one byte of kind, one of length and that
// many bytes, played in order:
//   kind 0  a new installation connects     kind 3  installation bytes[0] hangs up
//   kind 1  installation bytes[0] sends the rest on its stream
//   kind 2  a datagram of the bytes to the server's port
//   kind 4  time passes: bytes[0] tenths of a second
// The server must never hold more registered installations than it has
// slots; everything else is for the sanitizers to watch.
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzRuntime.h"
#include "fuzz/RawPeer.h"
#include "platform/core/clock.h"
#include "tools/imageserver/ImageServer.h"

namespace {

constexpr int kMostConnections = 12;

struct Session {
    ImageServer* server = nullptr;
    int port = 0;
};

// A port the system has just handed out, so the server can take it for both
// its stream and its datagram socket.
int FreePort()
{
    fuzzing::RawPeer probe;
    return probe.Listen() ? probe.Port() : 0;
}

Session& Shared()
{
    static Session* session = [] {
        fuzzing::StartHeadless();
        auto* made = new Session;
        ServerSettings settings;
        settings.intervalMs = 200;
        made->server = new ImageServer(PictureSource(""), settings);
        std::string error;
        made->port = FreePort();
        if (made->port == 0 || !made->server->Init(made->port, &error))
            std::abort();
        return made;
    }();
    return *session;
}

void Serve(ImageServer& server)
{
    for (int pass = 0; pass < 4; ++pass) {
        fuzzing::DispatchWaitingMessages();
        server.Tick();
    }
    if (server.RegisteredCount() > kSlotCount)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Session& session = Shared();
    std::vector<int> installations;
    for (std::size_t at = 0; at + 2 <= size;) {
        const int kind = data[at] % 5;
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        const std::uint8_t* bytes = data + at + 2;
        at += 2 + length;
        const auto chosen = [&]() -> int* {
            if (installations.empty() || length == 0)
                return nullptr;
            return &installations[bytes[0] % installations.size()];
        };
        switch (kind) {
        case 0:
            if (installations.size() < kMostConnections)
                installations.push_back(fuzzing::RawPeer::Connect(session.port));
            break;
        case 1:
            if (int* installation = chosen())
                fuzzing::RawPeer::Send(*installation, bytes + 1, length - 1);
            break;
        case 2: fuzzing::RawPeer::SendDatagramTo(session.port, bytes, length); break;
        case 3:
            if (int* installation = chosen()) {
                fuzzing::RawPeer::Close(*installation);
                *installation = -1;
            }
            break;
        default: platform::clock::Advance(length == 0 ? 100u : bytes[0] * 100u); break;
        }
        Serve(*session.server);
    }
    for (const int installation : installations)
        fuzzing::RawPeer::Close(installation);
    Serve(*session.server);
    return 0;
}
