#include "network/TcpLink.h"

#include "network/Addresses.h"
#include "network/PeerBase.h"

namespace {

constexpr long kClientEvents = FD_READ | FD_CONNECT | FD_CLOSE;
// In Winsock an accepted socket inherits the listening socket's selection, so read and close here
// cover the accepted connections.
constexpr long kServerEvents = FD_ACCEPT | FD_READ | FD_CLOSE;

} // namespace

TcpLink::~TcpLink()
{
    if (socket != 0)
        closesocket(socket);
}

bool TcpLink::Start(PeerBase* linkOwner, HWND linkWindow, INT linkRole, const char* host, int port)
{
    owner = linkOwner;
    window = linkWindow;
    role = linkRole;
    if (role == kRoleServer)
        return Listen(port, ListeningAddress(host));
    Connect(host, port);
    return true;
}

bool TcpLink::Connect(const char* host, int port)
{
    if (!OpenServerSocket())
        return false;
    ULONG address = 0;
    std::int16_t family = 0;
    if (!FirstAddressOf(host, &address, &family)) {
        closesocket(owner->slots[0].socket);
        owner->slots[0].socket = 0;
        return false;
    }
    return ConnectServerSocket(address, family, port);
}

bool TcpLink::ConnectTo(ULONG address, int port)
{
    return OpenServerSocket() && ConnectServerSocket(address, AF_INET, port);
}

bool TcpLink::OpenServerSocket()
{
    PeerSlot& server = owner->slots[0];
    // Overwrites the slot without closing what it held, so an earlier connection must be given up
    // first, as PeerLink::LinkDown does.
    server.socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (server.socket != INVALID_SOCKET)
        return true;
    server.socket = 0;
    return false;
}

bool TcpLink::ConnectServerSocket(ULONG address, std::int16_t family, int port)
{
    PeerSlot& server = owner->slots[0];
    // Selecting events makes the socket non-blocking, so connect normally answers WSAEWOULDBLOCK
    // and the outcome arrives later as FD_CONNECT.
    WSAAsyncSelect(server.socket, window, WM_PEER_TCP, kClientEvents);
    sockaddr_in endpoint = MakeAddress(address, port);
    endpoint.sin_family = family;
    if (connect(server.socket, reinterpret_cast<const sockaddr*>(&endpoint), sizeof endpoint) == 0 ||
        WSAGetLastError() == WSAEWOULDBLOCK)
        return true;
    closesocket(server.socket);
    server.socket = 0;
    return false;
}

bool TcpLink::Listen(int port, ULONG listenOn)
{
    socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket == INVALID_SOCKET) {
        socket = 0;
        return false;
    }
    const sockaddr_in address = MakeAddress(listenOn, port);
    if (bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(socket, SOMAXCONN) != 0 || WSAAsyncSelect(socket, window, WM_PEER_TCP, kServerEvents) != 0) {
        // Keeps the reason for the caller across the close.
        const int error = WSAGetLastError();
        closesocket(socket);
        socket = 0;
        WSASetLastError(error);
        return false;
    }
    return true;
}
