// The installation's side of the image link, fed by a hostile server on
// loopback: each input is a run of records, each one byte of kind, one of
// length and that many bytes, played in order:
//   kind 0  bytes on the stream        kind 2  a picture-sized datagram, the bytes repeated
//   kind 1  a datagram of the bytes    kind 3  the end of the stream
//   kind 4  a picture-sized datagram, the bytes repeated, from another port of the server's host
// Datagrams go to where the installation's registration came from. A
// picture it keeps must be the last whole picture the server sent from its
// own endpoint: none from another port may ever be shown.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/Window.h"
#include "fuzz/FuzzRuntime.h"
#include "fuzz/RawPeer.h"
#include "network/PeerLink.h"
#include "platform/multimedia.h"

namespace {

class LinkWindow : public Window {
public:
    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (link && link->OnMessage(hwnd, message, wParam, lParam))
            return 0;
        return Window::WindowProc(hwnd, message, wParam, lParam);
    }
    PeerLink* link = nullptr;
};

struct Session {
    LinkWindow window;
    fuzzing::RawPeer server;
};

Session& Shared()
{
    static Session* session = [] {
        fuzzing::StartHeadless();
        auto* made = new Session;
        if (!made->window.Create(nullptr, SW_SHOW, "QuorinFuzz", "QuorinFuzz", 1, 640, 480) || !made->server.Listen())
            std::abort();
        return made;
    }();
    return *session;
}

// The registration, if one came, tells the server where to send pictures.
void HearRegistration(fuzzing::RawPeer& server)
{
    std::uint8_t datagram[64];
    std::size_t size = 0;
    while (server.ReceiveDatagram(datagram, sizeof datagram, &size, 0)) {
    }
}

void FillPicture(const std::uint8_t* bytes, std::size_t length, std::vector<std::uint8_t>* picture)
{
    for (std::size_t i = 0; i < picture->size(); ++i)
        (*picture)[i] = length == 0 ? 0 : bytes[i % length];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Session& session = Shared();
    auto link = std::make_unique<PeerLink>();
    session.window.link = link.get();
    if (!link->Start(session.window.hwnd, kRoleClient, "127.0.0.1", session.server.Port()) ||
        !session.server.Accept(1000))
        std::abort();
    fuzzing::DispatchWaitingMessages();
    std::vector<std::uint8_t> picture(kPictureBytes);
    std::vector<std::uint8_t> forged(kPictureBytes);
    bool pictureSent = false;
    for (std::size_t at = 0; at + 2 <= size;) {
        const int kind = data[at] % 5;
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        const std::uint8_t* bytes = data + at + 2;
        at += 2 + length;
        switch (kind) {
        case 0: session.server.SendStream(bytes, length); break;
        case 1: session.server.SendDatagram(bytes, length); break;
        case 2:
            FillPicture(bytes, length, &picture);
            session.server.SendDatagram(picture.data(), picture.size());
            pictureSent = true;
            break;
        case 3: session.server.EndStream(); break;
        default:
            FillPicture(bytes, length, &forged);
            session.server.SendDatagramFromElsewhere(forged.data(), forged.size());
            break;
        }
        fuzzing::DispatchWaitingMessages();
        // As the App's loop does on every pass: what the link held back.
        link->Poll(timeGetTime());
        HearRegistration(session.server);
    }
    if (link->imageReady && (!pictureSent || std::memcmp(link->image.get(), picture.data(), picture.size()) != 0))
        std::abort();
    session.window.link = nullptr;
    link.reset();
    session.server.CloseConnection();
    fuzzing::DispatchWaitingMessages();
    return 0;
}
