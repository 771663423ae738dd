/*
 * Drives the server from one loop. After Init has opened the window and the sockets, Serve
 * alternates between dispatching messages, which WindowProc hands to peer, and Tick, which does
 * the timed work. Tick sends through SendPictures or looks for a picture through PrepareNext; the
 * two share pictureState and the deadlines nextSend and nextFolderLook. MillisecondsToNextWork
 * reads the same deadlines to decide how long Serve may sleep.
 */
#include "tools/imageserver/ImageServer.h"

#include "platform/log.h"
#include "platform/multimedia.h"
#include "platform/service.h"
#include "platform/sockets.h"

using imageserver::Due;
using imageserver::Event;
using imageserver::Until;

namespace {

std::string BindAdvice(int port, int error)
{
    const std::string where = "port " + std::to_string(port);
    switch (error) {
    case WSAEACCES:
        return "cannot listen on " + where +
               ": ports below 1024 need root or the CAP_NET_BIND_SERVICE capability; run with that, or pick "
               "--port 1024 or above and name that port in each installation's theStrings.ini "
               "(~/.config/quorin/ of an installed one, data/ of a checkout)";
    case WSAEADDRINUSE:
        return "cannot listen on " + where +
               ": another program already uses it (for TCP or UDP); stop that program or pick another --port";
    case WSAEADDRNOTAVAIL:
        return "cannot listen on " + where + ": the --listen address is not one of this machine's";
    default:
        return "cannot listen on " + where + ": socket error " + std::to_string(error);
    }
}

} // namespace

// The class declares log and stats ahead of peer, so both are constructed by the time peer's
// constructor receives them. Keep that order.
ImageServer::ImageServer(PictureSource source, const ServerSettings& serverSettings)
    : peer(log, stats, serverSettings), pictures(std::move(source)), settings(serverSettings),
      wait(platform::net::WaitForSocketEvents)
{
}

bool ImageServer::Init(int port, std::string* error, const std::string& address)
{
    if (!Create(nullptr, SW_SHOW, "QuorinImageServer", "quorin-imageserver", 0, 1, 1)) {
        *error = "cannot create the server's message window";
        return false;
    }
    if (!peer.Start(hwnd, kRoleServer, address.c_str(), port)) {
        // The code is saved at once, since later calls could replace it before the message is
        // built.
        const int reason = WSAGetLastError();
        *error = peer.tcp.socket == 0 && reason == 0 ? "cannot start the socket layer" : BindAdvice(port, reason);
        return false;
    }
    platform::log::Info("listening on port %d (TCP and UDP)%s%s", port, address.empty() ? "" : " at ", address.c_str());
    stats.startMs = platform::log::NowMs();
    stats.fromFolder = pictures.FromFolder();
    if (!pictures.FromFolder()) {
        platform::log::Info("sending pictures of its own");
    } else {
        // The first look starts the first decode, ready for the first installation.
        PrepareNext(false);
        platform::log::Info("sending the pictures of folder %s: %zu image files",
                            imageserver::Printable(pictures.Folder()).c_str(), pictures.FolderPictures());
    }
    return true;
}

int ImageServer::Serve(std::optional<DWORD> until)
{
    MSG msg{};
    for (;;) {
        // With 200 messages queued, four passes handle 64, 64, 64 and 8, and Tick runs after each.
        for (int handled = 0; handled < kMessagesPerPass && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++handled) {
            if (msg.message == WM_QUIT)
                return static_cast<int>(msg.wParam);
            DispatchMessageA(&msg);
        }
        Tick();
        platform::service::FrameDone();
        // Tested after Tick, so a time already past still gets one full pass unless WM_QUIT comes
        // first. The sleep below is cut to the same limit.
        if (until && Due(timeGetTime(), *until))
            return 0;
        // Messages still waiting are the next pass's, without a sleep.
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
            wait(until ? std::min(MillisecondsToNextWork(), Until(timeGetTime(), *until)) : MillisecondsToNextWork());
    }
}

int ImageServer::RegisteredCount() const
{
    return peer.RegisteredCount();
}

void ImageServer::Tick()
{
    const DWORD now = timeGetTime();
    // The deadlines start from the first Tick, as zero has no meaning on this clock. nextSend then
    // stays put until an installation registers, so the first one is served without waiting an
    // interval.
    if (!clockStarted) {
        clockStarted = true;
        nextSend = now;
        nextFolderLook = now;
    }
    peer.Tick(now);
    if (RegisteredCount() > 0) {
        // A due send goes ahead of a due look and loses nothing by it, because SendPictures calls
        // PrepareNext on each of its paths.
        if (Due(now, nextSend))
            SendPictures(now);
        else if (Due(now, nextFolderLook))
            PrepareNext(false);
    }
    log.Summarise(now);
    stats.errors = log.Errors();
    if (statusPage)
        statusPage->Publish(stats);
}

// Takes the nearest of the deadlines, with kFolderLookMs as the ceiling. A send 300 ms away and a
// look 120 ms away give 120; negative candidates are passed over.
int ImageServer::MillisecondsToNextWork() const
{
    if (!clockStarted)
        return 0;
    const DWORD now = timeGetTime();
    int soonest = static_cast<int>(kFolderLookMs);
    auto sooner = [&soonest](int candidate) {
        if (candidate >= 0 && candidate < soonest)
            soonest = candidate;
    };
    // Tick leaves both deadlines alone while nobody is registered, so counting them would wake the
    // loop for work it does not do.
    if (RegisteredCount() > 0) {
        sooner(Until(now, nextSend));
        sooner(Until(now, nextFolderLook));
    }
    sooner(peer.MillisecondsToNextWork(now));
    sooner(log.MillisecondsToSummary(now));
    return soonest;
}

// A picture still decoding or absent gives 0, so the figure shows the loop's own lateness and not
// the decoder's. With nextSend at 5000 and the clock at 5040 it is 40.
int ImageServer::MillisecondsBehind() const
{
    const DWORD now = timeGetTime();
    if (!clockStarted || RegisteredCount() == 0 || pictureState != PictureSource::State::Ready || !Due(now, nextSend))
        return 0;
    return static_cast<int>(now - nextSend);
}

// The next picture is made ready right after a send, so that its decode has
// the interval to finish; between sends the folder is looked at again, so
// that a file added meanwhile takes its place.
void ImageServer::PrepareNext(bool orAnother)
{
    pictureState = pictures.Prepare(log, orAnother);
    stats.folderPictures = static_cast<long long>(pictures.FolderPictures());
    if (stats.fromFolder)
        stats.lastScanMs = platform::log::NowMs();
    const bool none = pictureState == PictureSource::State::None;
    if (none && !waitingForPictures)
        log.Info(Event::Folder, "no readable image in the folder yet; waiting for one");
    // Remembering the last outcome logs the wait once per empty spell; a picture that appears and
    // vanishes again brings a new line.
    waitingForPictures = none;
    // The clock is read afresh, so time spent in Prepare does not shorten the gap to the next
    // look.
    nextFolderLook =
        timeGetTime() + (pictureState == PictureSource::State::Decoding ? kDecodeLookMs : kFolderLookMs);
}

// Sends one picture to all registered installations, then sets the next deadline. With an interval
// of 1000 and nextSend at 5000, a pass at 5030 sets 6000 and keeps the rhythm, while one at 6500
// sets 7500. The unsigned difference stays right when the clock wraps.
void ImageServer::SendPictures(DWORD now)
{
    // A picture still decoding gives its turn to one that is ready.
    if (pictureState != PictureSource::State::Ready)
        PrepareNext(true);
    if (pictureState != PictureSource::State::Ready) {
        // The send stays owed and is tried again at the next look, 10 ms away during a decode and
        // 500 ms otherwise.
        nextSend = nextFolderLook;
        return;
    }
    for (int i = 0; i < kSlotCount; ++i)
        if (peer.IsRegistered(i))
            SendTo(i);
    // Called once after the loop, so every installation gets the same picture; a failed send is
    // not repeated with it.
    pictures.Sent();
    // From send to send; a pass late by more than an interval does not make
    // up for the pictures it missed.
    nextSend = now - nextSend < settings.intervalMs ? nextSend + settings.intervalMs : now + settings.intervalMs;
    PrepareNext(false);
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
    // If getsockname failed, nothing is sent and its error takes the same path below as a failed
    // send.
    if (result == 0)
        result = platform::net::SendToFrom(peer.udp.socket, reinterpret_cast<const char*>(pictures.Picture().data()),
                                           kPictureBytes, slot.address, local.sin_addr);
    ServerPeer::SlotState& state = peer.State(i);
    if (result == SOCKET_ERROR && !state.sendFailing)
        log.Error(Event::SendFailed, "sending a picture to installation %d at %s:%d failed: socket error %d", i,
                  imageserver::Dotted(slot.address.sin_addr.s_addr).c_str(), ntohs(slot.address.sin_port),
                  WSAGetLastError());
    else if (result != SOCKET_ERROR && state.sendFailing)
        log.Info(Event::SendFailed, "sending to installation %d works again", i);
    // Updated only after both log branches have compared the old state with the new result.
    // Success, failure, failure, success thus logs one error and one recovery, while the counters
    // take in all four.
    state.sendFailing = result == SOCKET_ERROR;
    if (result == SOCKET_ERROR)
        ++stats.sendsFailed;
    else
        stats.NoteSend(i, platform::log::NowMs());
}

// The peer sees each message first, but the value returned is the base class's.
LRESULT ImageServer::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    peer.OnMessage(window, message, wParam, lParam);
    return Window::WindowProc(window, message, wParam, lParam);
}
