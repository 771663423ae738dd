#include "network/PeerLink.h"

#include <cstring>
#include <new>

#include "network/Addresses.h"
#include "platform/log.h"
#include "platform/multimedia.h"

namespace {

// The kinds of line in the log's summaries, in the order of Status.
const char* const kStatusNames[] = {
    "image link", "image link connecting", "image link registration", "image link refusal",
    "image link failure",  "image link loss",  "image link welcome time-out", "image link look-up failure",
};

} // namespace

PeerLink::PeerLink() : imageReady(0), bursts(kStatusNames, sizeof kStatusNames / sizeof kStatusNames[0]) {}

PeerLink::~PeerLink() = default;

bool PeerLink::Start(HWND linkWindow, INT role, const char* linkHost, int linkPort)
{
    image.reset(new (std::nothrow) BYTE[kPictureBytes]);
    if (!image)
        return false;
    host = linkHost ? linkHost : "";
    port = PortAsUsed(linkPort);
    // The port is used as its low 16 bits; the operator is told.
    if (port != linkPort)
        platform::log::Info("image link: port %d is out of range 0-65535, port %d is used", linkPort, port);
    Report(Status::Connecting);
    if (!PeerBase::Start(linkWindow, role, linkHost, linkPort))
        return false;
    const DWORD now = timeGetTime();
    if (slots[0].socket == 0)
        LinkDown(WSAGetLastError() == WSAHOST_NOT_FOUND ? Status::Unresolved : Status::Unreachable, WSAGetLastError());
    else
        retry.TryStarted(now);
    return true;
}

void PeerLink::OnConnect(HWND linkWindow, SOCKET socket, LPARAM lParam)
{
    PeerBase::OnConnect(linkWindow, socket, lParam);
    const int error = WSAGETSELECTERROR(lParam);
    if (socket == 0 || socket != slots[0].socket || error == 0)
        return;
    LinkDown(error == WSAECONNREFUSED ? Status::Refused : Status::Unreachable, error);
}

void PeerLink::OnClose(HWND linkWindow, SOCKET socket, LPARAM lParam)
{
    const bool server = socket != 0 && socket == slots[0].socket;
    PeerBase::OnClose(linkWindow, socket, lParam);
    if (!server)
        return;
    if (reconnect)
        CloseServerConnection(socket);
    LinkDown(Status::Lost);
}

// Until the read is made, the socket layer tells of no more data, and what
// the server sends meanwhile waits in its own connection.
void PeerLink::OnTcpRead(HWND, SOCKET socket, LPARAM)
{
    const DWORD now = timeGetTime();
    if (StreamReadAllowed(now))
        ReadStream(socket, now);
    else
        heldRead = socket;
}

bool PeerLink::StreamReadAllowed(DWORD now)
{
    if (static_cast<DWORD>(now - readsSince) >= 1000) {
        readsSince = now;
        reads = 0;
    }
    if (reads >= kStreamReadsPerSecond)
        return false;
    ++reads;
    return true;
}

void PeerLink::ReadStream(SOCKET socket, DWORD now)
{
    if (!ReadWelcome(socket))
        return;
    if (myId >= 0)
        retry.Registered();
    registrationDue = true;
    RegisterWhenSpaced(now);
}

// Every welcome is answered, but a server that sends them in a stream gets
// one registration a spacing, for the slot it gave last.
void PeerLink::RegisterWhenSpaced(DWORD now)
{
    if (!registrationDue || (registeredBefore && static_cast<DWORD>(now - lastRegistration) < kRegistrationSpacingMs))
        return;
    registrationDue = false;
    registeredBefore = true;
    lastRegistration = now;
    SendRegistration();
    if (myId >= 0)
        Report(Status::Registered, myId);
}

// Datagrams land in udpBuffer first, so `image` only ever holds a whole
// picture, and only one from the server's own endpoint: any program on the
// server's host could send from another port.
void PeerLink::OnUdpRead(HWND, SOCKET, LPARAM)
{
    sockaddr_in source{};
    int sourceLength = sizeof source;
    const int received = recvfrom(udp.socket, reinterpret_cast<char*>(udpBuffer), kPictureBytes, 0,
                                  reinterpret_cast<sockaddr*>(&source), &sourceLength);
    const sockaddr_in& server = slots[0].address;
    if (received != kPictureBytes || source.sin_addr.s_addr != server.sin_addr.s_addr ||
        source.sin_port != server.sin_port)
        return;
    imageReady = 1;
    std::memcpy(image.get(), udpBuffer, kPictureBytes);
    ++picturesReceived;
}

void PeerLink::Poll(DWORD now)
{
    if (heldRead != 0 && StreamReadAllowed(now)) {
        const SOCKET socket = heldRead;
        heldRead = 0;
        ReadStream(socket, now);
    }
    RegisterWhenSpaced(now);
    bursts.Summarise(now);
    if (!reconnect)
        return;
    if (retry.WelcomeOverdue(now))
        LinkDown(Status::NoWelcome);
    else if (retry.TryDue(now))
        TryAgain(now);
}

// The host is looked up again on every try (its address may have moved),
// without holding up the frame loop: until the answer comes, each pass asks
// again.
void PeerLink::TryAgain(DWORD now)
{
    ULONG address = 0;
    switch (platform::net::LookUpWithoutWaiting(host.c_str(), &address)) {
    case platform::net::Lookup::Pending:
        return;
    case platform::net::Lookup::Failed:
        LinkDown(Status::Unresolved);
        return;
    case platform::net::Lookup::Found:
        break;
    }
    retry.TryStarted(now);
    if (!udp.AimAt(address, port) || !tcp.ConnectTo(address, port))
        LinkDown(Status::Unreachable, WSAGetLastError());
}

// Without --reconnect the link only reports; a link that reconnects gives up
// the connection (it runs for weeks: no handle may pile up), forgets its slot
// and the last picture, and waits for its next try.
void PeerLink::LinkDown(Status why, int detail)
{
    Report(why, detail);
    if (!reconnect)
        return;
    CloseServerConnection(slots[0].socket);
    myId = -1;
    registrationDue = false;
    registeredBefore = false;
    heldRead = 0;
    imageReady = 0;
    retry.TryFailed(timeGetTime());
}

void PeerLink::CloseServerConnection(SOCKET socket)
{
    if (socket != 0)
        closesocket(socket);
    if (slots[0].socket == socket)
        slots[0].socket = 0;
}

// One line per change: a try that fails as the one before did says nothing
// again, and changes that come faster than anyone reads are counted.
void PeerLink::Report(Status status, int detail)
{
    if (status == reported && (status != Status::Registered || detail == reportedId))
        return;
    reported = status;
    reportedId = status == Status::Registered ? detail : -1;
    if (!bursts.Admit(static_cast<int>(status), timeGetTime()))
        return;
    // A link that is down matters to the operator even in a quiet log, and
    // without --reconnect it stays down: the line says so.
    const char* again = reconnect ? ", trying again" : "; not trying again without --reconnect";
    const char* name = host.c_str();
    switch (status) {
    case Status::None:
        break;
    case Status::Connecting:
        platform::log::Info("image link: connecting to %s:%d", name, port);
        break;
    case Status::Registered:
        platform::log::Info("image link: registered as slot %d at %s:%d", detail, name, port);
        break;
    case Status::Refused:
        platform::log::Warning("image link: connection to %s:%d refused%s", name, port, again);
        break;
    case Status::Unreachable:
        platform::log::Warning("image link: cannot connect to %s:%d (error %d)%s", name, port, detail, again);
        break;
    case Status::Lost:
        platform::log::Warning("image link: connection to %s:%d lost%s", name, port, again);
        break;
    case Status::NoWelcome:
        platform::log::Warning("image link: no welcome from %s:%d within 5 s%s", name, port, again);
        break;
    case Status::Unresolved:
        platform::log::Warning("image link: cannot look up %s%s", name, again);
        break;
    }
}
