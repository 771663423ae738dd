// The image server's real serving loop, fed by hostile installations on
// loopback and a picture folder the input fills. Each input is a run of
// records, each one byte of kind, one of length and that many bytes, played
// in order, the loop serving a tenth of a second after each:
//   kind 0  a new installation connects     kind 3  installation bytes[0] hangs up
//   kind 1  installation bytes[0] sends the rest on its stream
//   kind 2  a datagram of the bytes to the server's port, from a fresh port
//   kind 4  time passes: bytes[0] tenths of a second
//   kind 5  the folder's entry bytes[0] % 16 becomes, by bytes[1]: a file of
//           the rest, a FIFO, a link to /dev/zero or to another entry, a
//           picture cut after bytes[2] bytes, a file over the size limit, a
//           folder, or nothing
// Besides the sanitizers' watch: no registered installation's endpoint ever
// changes, no connection holds its slot past its time to register, and no
// send waits past its pass while a picture is ready for it.
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/FuzzRuntime.h"
#include "fuzz/RawPeer.h"
#include "platform/core/clock.h"
#include "platform/multimedia.h"
#include "platform/sockets.h"
#include "tools/imageserver/ImageServer.h"

namespace {

constexpr int kMostConnections = 12;
constexpr DWORD kServeMs = 100;
constexpr DWORD kRegistrationTimeoutMs = 1000;
const char* const kExtensions[] = {".png", ".jpg", ".bmp", ".jpeg"};

struct Session {
    ImageServer* server = nullptr;
    ServerSettings settings;
    int port = 0;
    std::string folder;
    std::vector<std::uint8_t> picture;
};

// A port the system has just handed out, so the server can take it for both
// its stream and its datagram socket.
int FreePort()
{
    fuzzing::RawPeer probe;
    return probe.Listen() ? probe.Port() : 0;
}

// A whole picture, for the entries that are one cut short.
std::vector<std::uint8_t> SmallPng()
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = 16;
    png.height = 16;
    png.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(png), 0x60);
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&png, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<std::uint8_t> file(size);
    if (!png_image_write_to_memory(&png, file.data(), &size, 0, pixels.data(), 0, nullptr))
        std::abort();
    file.resize(size);
    return file;
}

// The loop sleeps on the simulated clock: a wait moves it on at once.
void WaitOnSimulatedClock(int waitMs)
{
    platform::net::WaitForSocketEvents(0);
    platform::clock::Advance(static_cast<std::uint32_t>(waitMs > 0 ? waitMs : 1));
}

Session& Shared()
{
    static Session* session = [] {
        fuzzing::StartHeadless();
        auto* made = new Session;
        made->settings.intervalMs = 200;
        made->settings.registrationTimeoutMs = kRegistrationTimeoutMs;
        made->folder = (std::filesystem::current_path() / "pictures").string();
        std::filesystem::create_directories(made->folder);
        made->picture = SmallPng();
        made->server = new ImageServer(PictureSource(made->folder, 0), made->settings);
        made->server->SetWait(WaitOnSimulatedClock);
        std::string error;
        made->port = FreePort();
        if (made->port == 0 || !made->server->Init(made->port, &error))
            std::abort();
        return made;
    }();
    return *session;
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return;
    if (size > 0 && write(fd, data, size) < 0) {
        // A full scratch disk leaves the entry shorter; the server must cope.
    }
    close(fd);
}

void SetEntry(const Session& session, const std::uint8_t* bytes, std::size_t length)
{
    if (length < 2)
        return;
    const std::string name = "entry" + std::to_string(bytes[0] % 16) + kExtensions[bytes[0] / 16 % 4];
    const std::string path = session.folder + "/" + name;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    switch (bytes[1] % 8) {
    case 0: WriteFile(path, bytes + 2, length - 2); break;
    case 1: mkfifo(path.c_str(), 0600); break;
    case 2: std::filesystem::create_symlink("/dev/zero", path, ignored); break;
    case 3: std::filesystem::create_symlink("entry" + std::to_string(length % 16) + ".png", path, ignored); break;
    case 4: {
        const std::size_t cut = length > 2 ? bytes[2] % session.picture.size() : session.picture.size() / 2;
        WriteFile(path, session.picture.data(), cut);
        break;
    }
    case 5:
        WriteFile(path, session.picture.data(), session.picture.size());
        truncate(path.c_str(), 65 * 1024 * 1024);
        break;
    case 6: std::filesystem::create_directory(path, ignored); break;
    default: break;
    }
}

void ClearFolder(const Session& session)
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(session.folder, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

struct Endpoint {
    SOCKET socket;
    std::uint16_t port;
};

// Serves one step and checks what must hold across it.
void Serve(Session& session)
{
    ImageServer& server = *session.server;
    const ServerPeer& peer = server.Peer();
    Endpoint before[kSlotCount];
    for (int i = 0; i < kSlotCount; ++i)
        before[i] = Endpoint{peer.slots[i].socket, peer.IsRegistered(i) ? peer.slots[i].address.sin_port : std::uint16_t{0}};
    server.Serve(timeGetTime() + kServeMs);
    const DWORD now = timeGetTime();
    for (int i = 0; i < kSlotCount; ++i) {
        const PeerSlot& slot = peer.slots[i];
        if (before[i].port != 0 && slot.socket == before[i].socket && slot.address.sin_port != before[i].port)
            std::abort();
        if (slot.socket != 0 && !peer.IsRegistered(i) &&
            now - peer.State(i).connectedAt > kRegistrationTimeoutMs + kServeMs)
            std::abort();
    }
    if (server.RegisteredCount() > kSlotCount || server.MillisecondsBehind() > 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Session& session = Shared();
    ClearFolder(session);
    std::vector<int> installations;
    for (std::size_t at = 0; at + 2 <= size;) {
        const int kind = data[at] % 6;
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
        case 4: platform::clock::Advance(length == 0 ? 100u : bytes[0] * 100u); break;
        default: SetEntry(session, bytes, length); break;
        }
        Serve(session);
    }
    for (const int installation : installations)
        fuzzing::RawPeer::Close(installation);
    Serve(session);
    return 0;
}
