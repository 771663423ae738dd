/*
 * Keeps one datagram socket whose events reach the window as WM_PEER_UDP messages. A server binds
 * it at once and reports a failure. A client looks the host up, puts the address in the owner's
 * slot 0 and opens the socket unbound; Start answers true even if that fails, and AimAt can be
 * called again later.
 */
#include "network/UdpLink.h"

#include "network/Addresses.h"
#include "network/PeerBase.h"

namespace {

constexpr long kDatagramEvents = FD_READ | FD_WRITE;

} // namespace

bool UdpLink::Start(PeerBase* linkOwner, HWND linkWindow, INT linkRole, const char* host, int port)
{
    owner = linkOwner;
    window = linkWindow;
    role = linkRole;
    if (role == kRoleServer)
        return Bind(port, ListeningAddress(host));
    OpenSocket(host, port);
    return true;
}

// Not bound: the first send (the registration) gives the socket its port,
// and the server learns it from that datagram.
bool UdpLink::OpenSocket(const char* host, int port)
{
    ULONG address = 0;
    std::int16_t family = 0;
    return FirstAddressOf(host, &address, &family) && AimAt(address, port);
}

bool UdpLink::AimAt(ULONG address, int port)
{
    owner->slots[0].address = MakeAddress(address, port);
    // A later try only changes the address in slot 0; the socket already open goes on serving.
    if (socket != 0)
        return true;
    socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (socket == INVALID_SOCKET) {
        socket = 0;
        return false;
    }
    if (WSAAsyncSelect(socket, window, WM_PEER_UDP, kDatagramEvents) == 0 || WSAGetLastError() == WSAEWOULDBLOCK)
        return true;
    closesocket(socket);
    socket = 0;
    return false;
}

bool UdpLink::Bind(int port, ULONG bindTo)
{
    socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (socket == INVALID_SOCKET) {
        socket = 0;
        return false;
    }
    const sockaddr_in address = MakeAddress(bindTo, port);
    if (bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        WSAAsyncSelect(socket, window, WM_PEER_UDP, kDatagramEvents) != 0) {
        // Saved first, because closesocket can overwrite the error the caller may want to read.
        const int error = WSAGetLastError();
        closesocket(socket);
        socket = 0;
        WSASetLastError(error);
        return false;
    }
    return true;
}

void UdpLink::SendToAll(const char* data, int length)
{
    // The slot's own socket only marks it as occupied; the datagram leaves through the link's one
    // socket.
    for (const PeerSlot& slot : owner->slots)
        if (slot.socket != 0)
            sendto(socket, data, length, 0, reinterpret_cast<const sockaddr*>(&slot.address), sizeof slot.address);
}
