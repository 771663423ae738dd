#include "tools/imageserver/ImageServer.h"

#include <cstdio>

#include "platform/log.h"
#include "platform/multimedia.h"
#include "platform/sockets.h"

using imageserver::Event;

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

bool Due(DWORD now, DWORD at)
{
    return static_cast<std::int32_t>(now - at) >= 0;
}

int Until(DWORD now, DWORD at)
{
    return Due(now, at) ? 0 : static_cast<int>(at - now);
}

} // namespace

ImageServer::ImageServer(PictureSource source, const ServerSettings& serverSettings)
    : pictures(std::move(source)), settings(serverSettings)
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
    platform::log::Info("listening on port %d (TCP and UDP)", port);
    stats.startMs = platform::log::NowMs();
    stats.fromFolder = pictures.FromFolder();
    return true;
}

int ImageServer::Serve()
{
    MSG msg{};
    for (;;) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                return static_cast<int>(msg.wParam);
            DispatchMessageA(&msg);
        }
        Tick();
        platform::net::WaitForSocketEvents(MillisecondsToNextWork());
    }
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

bool ImageServer::AllSlotsTaken() const
{
    for (const PeerSlot& slot : peer.slots)
        if (slot.socket == 0)
            return false;
    return true;
}

void ImageServer::Tick()
{
    const DWORD now = timeGetTime();
    if (!clockStarted) {
        clockStarted = true;
        nextSend = now;
        nextFolderLook = now;
    }
    CloseUnregistered(now);
    if (RegisteredCount() > 0) {
        if (Due(now, nextSend))
            SendPictures(now);
        else if (Due(now, nextFolderLook))
            PrepareNext();
    }
    log.Summarise(now);
    stats.errors = log.Errors();
    if (statusPage)
        statusPage->Publish(stats);
}

int ImageServer::MillisecondsToNextWork() const
{
    if (!clockStarted)
        return 0;
    const DWORD now = timeGetTime();
    int wait = static_cast<int>(kFolderLookMs);
    auto sooner = [&wait](int candidate) { wait = candidate < wait ? candidate : wait; };
    if (RegisteredCount() > 0) {
        sooner(Until(now, nextSend));
        sooner(Until(now, nextFolderLook));
    }
    for (int i = 0; i < kSlotCount; ++i)
        if (peer.slots[i].socket != 0 && !IsRegistered(peer.slots[i]))
            sooner(Until(now, states[i].connectedAt + settings.registrationTimeoutMs));
    if (const int summary = log.MillisecondsToSummary(now); summary >= 0)
        sooner(summary);
    return wait;
}

// A connection holds its slot only as long as it takes a real installation
// to register, so that connections which never do cannot lock them out.
void ImageServer::CloseUnregistered(DWORD now)
{
    for (int i = 0; i < kSlotCount; ++i) {
        PeerSlot& slot = peer.slots[i];
        if (slot.socket == 0 || IsRegistered(slot) ||
            !Due(now, states[i].connectedAt + settings.registrationTimeoutMs))
            continue;
        log.Info(Event::TimedOut, "installation %d from %s did not register within %.1f s; connection closed", i,
                 Dotted(slot.address.sin_addr).c_str(), settings.registrationTimeoutMs / 1000.0);
        shutdown(slot.socket, SD_BOTH);
        closesocket(slot.socket);
        slot.socket = 0;
        ++stats.connectionsTimedOut;
        stats.installations[i] = InstallationStats{};
    }
}

// The next picture is decoded right after a send, so that the decode never
// delays the one after it; between sends the folder is looked at again, so
// that a file added meanwhile takes its place.
void ImageServer::PrepareNext()
{
    pictureReady = pictures.Prepare(log);
    stats.folderPictures = static_cast<long long>(pictures.FolderPictures());
    if (stats.fromFolder)
        stats.lastScanMs = platform::log::NowMs();
    if (!pictureReady && !waitingForPictures)
        log.Info(Event::Folder, "no readable image in the folder yet; waiting for one");
    waitingForPictures = !pictureReady;
    nextFolderLook = timeGetTime() + kFolderLookMs;
}

void ImageServer::SendPictures(DWORD now)
{
    if (!pictureReady)
        PrepareNext();
    if (!pictureReady) {
        nextSend = nextFolderLook;
        return;
    }
    for (int i = 0; i < kSlotCount; ++i)
        if (IsRegistered(peer.slots[i]))
            SendTo(i);
    pictures.Sent();
    // From send to send; a pass late by more than an interval does not make
    // up for the pictures it missed.
    nextSend = now - nextSend < settings.intervalMs ? nextSend + settings.intervalMs : now + settings.intervalMs;
    PrepareNext();
}

// Each installation gets its picture from the address it reached the server
// at, which is the host it takes pictures from. A failing installation is
// named once until sending to it works again.
void ImageServer::SendTo(int i)
{
    const PeerSlot& slot = peer.slots[i];
    sockaddr_in local{};
    int localLength = sizeof local;
    int result = getsockname(slot.socket, reinterpret_cast<sockaddr*>(&local), &localLength);
    if (result == 0)
        result = platform::net::SendToFrom(peer.udp.socket, reinterpret_cast<const char*>(pictures.Picture().data()),
                                           kPictureBytes, slot.address, local.sin_addr);
    SlotState& state = states[i];
    if (result == SOCKET_ERROR && !state.sendFailing)
        log.Error(Event::SendFailed, "sending a picture to installation %d at %s:%d failed: socket error %d", i,
                  Dotted(slot.address.sin_addr).c_str(), ntohs(slot.address.sin_port), WSAGetLastError());
    else if (result != SOCKET_ERROR && state.sendFailing)
        log.Info(Event::SendFailed, "sending to installation %d works again", i);
    state.sendFailing = result == SOCKET_ERROR;
    if (result == SOCKET_ERROR)
        ++stats.sendsFailed;
    else
        stats.NoteSend(i, platform::log::NowMs());
}

void ImageServer::TurnAway()
{
    sockaddr_in from{};
    int fromLength = sizeof from;
    const SOCKET accepted = accept(peer.tcp.socket, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (accepted == INVALID_SOCKET)
        return;
    closesocket(accepted);
    ++stats.connectionsRefused;
    log.Info(Event::TurnedAway, "turned away a connection from %s: all %d slots are taken",
             Dotted(from.sin_addr).c_str(), kSlotCount);
}

LRESULT ImageServer::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PEER_TCP && WSAGETSELECTEVENT(lParam) == FD_ACCEPT && AllSlotsTaken()) {
        TurnAway();
        return 0;
    }
    SlotView before[kSlotCount];
    for (int i = 0; i < kSlotCount; ++i)
        before[i] = SlotView{peer.slots[i].socket, peer.slots[i].address.sin_port};
    if (peer.OnMessage(window, message, wParam, lParam))
        ReportSlotChanges(before, message == WM_PEER_TCP ? WSAGETSELECTERROR(lParam) : 0);
    return Window::WindowProc(window, message, wParam, lParam);
}

void ImageServer::ReportSlotChanges(const SlotView (&before)[kSlotCount], int closeError)
{
    for (int i = 0; i < kSlotCount; ++i) {
        const PeerSlot& slot = peer.slots[i];
        const std::string host = Dotted(slot.address.sin_addr);
        if (before[i].socket == 0 && slot.socket != 0) {
            states[i] = SlotState{timeGetTime(), false};
            if (platform::net::SetKeepAlive(slot.socket, settings.keepAliveIdleSeconds,
                                            settings.keepAliveIntervalSeconds, settings.keepAliveProbes) != 0)
                log.Error(Event::Connected, "cannot turn on keep-alive for installation %d: socket error %d", i,
                          WSAGetLastError());
            log.Info(Event::Connected, "installation %d connected from %s", i, host.c_str());
            stats.installations[i] = InstallationStats{true, false, {}, platform::log::NowMs(), 0};
            std::snprintf(stats.installations[i].address, sizeof stats.installations[i].address, "%s", host.c_str());
        } else if (before[i].socket != 0 && slot.socket == 0) {
            stats.installations[i] = InstallationStats{};
            if (closeError == WSAETIMEDOUT)
                log.Info(Event::Left, "installation %d left (%s): it stopped answering", i, host.c_str());
            else
                log.Info(Event::Left, "installation %d left (%s)", i, host.c_str());
        } else if (slot.socket != 0 && before[i].port != slot.address.sin_port) {
            log.Info(Event::Registered, "installation %d registered, pictures go to %s:%d", i, host.c_str(),
                     ntohs(slot.address.sin_port));
            stats.installations[i].registered = true;
            std::snprintf(stats.installations[i].address, sizeof stats.installations[i].address, "%s:%d",
                          host.c_str(), ntohs(slot.address.sin_port));
        }
    }
}
