#include "tools/imageserver/ImageServer.h"

#include "platform/multimedia.h"
#include "platform/sockets.h"

namespace {

std::string Dotted(const in_addr& address)
{
    const auto* b = reinterpret_cast<const unsigned char*>(&address.s_addr);
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
}

std::string BindAdvice(int port, int error)
{
    const std::string where = "port " + std::to_string(port);
    switch (error) {
    case WSAEACCES:
        return "cannot listen on " + where +
               ": ports below 1024 need root or the CAP_NET_BIND_SERVICE capability; run with that, or pick "
               "--port 1024 or above and name the same port in the installations' data/theStrings.ini";
    case WSAEADDRINUSE:
        return "cannot listen on " + where +
               ": another program already uses it (for TCP or UDP); stop that program or pick another --port";
    default:
        return "cannot listen on " + where + ": socket error " + std::to_string(error);
    }
}

} // namespace

ImageServer::ImageServer(PictureSource source, DWORD intervalMs, std::FILE* serverLog)
    : pictures(std::move(source)), interval(intervalMs), log(serverLog)
{
}

bool ImageServer::Init(int port, std::string* error)
{
    if (!Create(nullptr, SW_SHOW, "QuorinImageServer", "quorin-imageserver", 0, 1, 1)) {
        *error = "cannot create the server's message window";
        return false;
    }
    if (!peer.Start(hwnd, kRoleServer, "", port)) {
        const int reason = WSAGetLastError();
        *error = peer.tcp.socket == 0 && reason == 0 ? "cannot start the socket layer" : BindAdvice(port, reason);
        return false;
    }
    std::fprintf(log, "quorin-imageserver: listening on port %d (TCP and UDP)\n", port);
    std::fflush(log);
    return true;
}

bool ImageServer::IsRegistered(const PeerSlot& slot)
{
    return slot.socket != 0 && slot.address.sin_port != 0;
}

int ImageServer::RegisteredCount() const
{
    int count = 0;
    for (const PeerSlot& slot : peer.slots)
        count += IsRegistered(slot) ? 1 : 0;
    return count;
}

void ImageServer::Tick()
{
    const DWORD now = timeGetTime();
    if (!clockStarted) {
        clockStarted = true;
        nextSend = now;
    }
    if (static_cast<std::int32_t>(now - nextSend) < 0)
        return;
    // A late pass does not make up for the pictures it missed.
    nextSend = now + interval;
    if (RegisteredCount() > 0)
        SendPictures();
}

// Each installation gets its picture from the address it reached the server
// at, which is the host it takes pictures from.
void ImageServer::SendPictures()
{
    if (!pictures.Next(&picture, log)) {
        if (!waitingForPictures)
            std::fprintf(log, "quorin-imageserver: no readable image in the folder yet; waiting for one\n");
        waitingForPictures = true;
        return;
    }
    waitingForPictures = false;
    for (const PeerSlot& slot : peer.slots) {
        if (!IsRegistered(slot))
            continue;
        sockaddr_in local{};
        int localLength = sizeof local;
        if (getsockname(slot.socket, reinterpret_cast<sockaddr*>(&local), &localLength) != 0)
            continue;
        platform::net::SendToFrom(peer.udp.socket, reinterpret_cast<const char*>(picture.data()), kPictureBytes,
                                  slot.address, local.sin_addr);
    }
}

LRESULT ImageServer::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    SlotView before[kSlotCount];
    for (int i = 0; i < kSlotCount; ++i)
        before[i] = SlotView{peer.slots[i].socket, peer.slots[i].address.sin_port};
    if (peer.OnMessage(window, message, wParam, lParam))
        ReportSlotChanges(before);
    return Window::WindowProc(window, message, wParam, lParam);
}

void ImageServer::ReportSlotChanges(const SlotView (&before)[kSlotCount])
{
    for (int i = 0; i < kSlotCount; ++i) {
        const PeerSlot& slot = peer.slots[i];
        const std::string host = Dotted(slot.address.sin_addr);
        if (before[i].socket == 0 && slot.socket != 0)
            std::fprintf(log, "quorin-imageserver: installation %d connected from %s\n", i, host.c_str());
        else if (before[i].socket != 0 && slot.socket == 0)
            std::fprintf(log, "quorin-imageserver: installation %d left\n", i);
        else if (slot.socket != 0 && before[i].port != slot.address.sin_port)
            std::fprintf(log, "quorin-imageserver: installation %d registered, pictures go to %s:%d\n", i,
                         host.c_str(), ntohs(slot.address.sin_port));
    }
    std::fflush(log);
}
