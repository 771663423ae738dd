#include "network/PeerBase.h"

#include <cstring>

namespace {

void WriteMessage(BYTE* out, const BYTE marker[2], std::int16_t id)
{
    out[0] = marker[0];
    out[1] = marker[1];
    out[2] = static_cast<BYTE>(id & 0xFF);
    out[3] = static_cast<BYTE>((id >> 8) & 0xFF);
}

bool HasMarker(const BYTE* data, const BYTE marker[2])
{
    return data[0] == marker[0] && data[1] == marker[1];
}

std::int16_t ReadId(const BYTE* data)
{
    return static_cast<std::int16_t>(data[2] | (data[3] << 8));
}

} // namespace

PeerBase::PeerBase() : window(nullptr), myId(-1), tcpBuffer{}, udpBuffer{} {}

PeerBase::~PeerBase()
{
    for (PeerSlot& slot : slots) {
        if (slot.socket != 0) {
            shutdown(slot.socket, SD_BOTH);
            closesocket(slot.socket);
        }
    }
    if (socketLayerStarted)
        WSACleanup();
}

bool PeerBase::StartSocketLayer()
{
    // Asks for the oldest version only to learn the newest one offered.
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0)
        return false;
    // A cleanup that fails leaves the first start-up standing.
    socketLayerStarted = WSACleanup() == SOCKET_ERROR;
    if (socketLayerStarted)
        return false;
    socketLayerStarted = WSAStartup(data.wHighVersion, &data) == 0;
    return socketLayerStarted;
}

bool PeerBase::Start(HWND peerWindow, INT role, const char* host, int port)
{
    window = peerWindow;
    for (int i = 0; i < kSlotCount; ++i) {
        slots[i].socket = 0;
        slots[i].id = i;
    }
    if (!StartSocketLayer())
        return false;
    // The client goes on without a server; a server that cannot take its
    // port has no reason to run.
    const bool tcpStarted = tcp.Start(this, window, role, host, port);
    if (!tcpStarted)
        return false;
    return udp.Start(this, window, role, host, port);
}

bool PeerBase::OnMessage(HWND peerWindow, UINT message, WPARAM wParam, LPARAM lParam)
{
    const SOCKET socket = static_cast<SOCKET>(wParam);
    const WORD event = WSAGETSELECTEVENT(lParam);
    if (message == WM_PEER_TCP) {
        switch (event) {
        case FD_READ: OnTcpRead(peerWindow, socket, lParam); return true;
        case FD_ACCEPT: OnAccept(peerWindow, socket, lParam); return true;
        case FD_CONNECT: OnConnect(peerWindow, socket, lParam); return true;
        case FD_CLOSE: OnClose(peerWindow, socket, lParam); return true;
        default: return false;
        }
    }
    if (message == WM_PEER_UDP && event == FD_READ) {
        OnUdpRead(peerWindow, socket, lParam);
        return true;
    }
    return false;
}

PeerSlot* PeerBase::SlotHolding(SOCKET socket)
{
    for (PeerSlot& slot : slots)
        if (slot.socket != 0 && slot.socket == socket)
            return &slot;
    return nullptr;
}

PeerSlot* PeerBase::FreeSlot()
{
    for (PeerSlot& slot : slots)
        if (slot.socket == 0)
            return &slot;
    return nullptr;
}

// Server role: a new installation takes the lowest free slot and is told its
// id; with every slot taken it is turned away at once. Its datagram
// endpoint stays unknown (port 0) until it registers.
void PeerBase::OnAccept(HWND, SOCKET, LPARAM)
{
    sockaddr_in peer{};
    int peerLength = sizeof peer;
    const SOCKET accepted = accept(tcp.socket, reinterpret_cast<sockaddr*>(&peer), &peerLength);
    if (accepted == INVALID_SOCKET)
        return;
    PeerSlot* slot = FreeSlot();
    if (!slot) {
        closesocket(accepted);
        return;
    }
    slot->socket = accepted;
    slot->address = sockaddr_in{};
    slot->address.sin_family = AF_INET;
    slot->address.sin_addr = peer.sin_addr;
    BYTE welcome[kPeerMessageLength];
    WriteMessage(welcome, kWelcomeMarker, static_cast<std::int16_t>(slot->id));
    send(accepted, reinterpret_cast<const char*>(welcome), kPeerMessageLength, 0);
}

void PeerBase::OnConnect(HWND, SOCKET, LPARAM) {}

// The slot is free from now on. The client leaves the handle to the socket
// layer's cleanup; a server, which runs for weeks while installations come
// and go, releases it at once.
void PeerBase::OnClose(HWND, SOCKET socket, LPARAM)
{
    PeerSlot* slot = SlotHolding(socket);
    if (!slot)
        return;
    slot->socket = 0;
    if (tcp.role == kRoleServer)
        closesocket(socket);
}

void PeerBase::OnTcpRead(HWND, SOCKET socket, LPARAM)
{
    if (ReadWelcome(socket))
        SendRegistration();
}

// Each read stands alone: a welcome split over two reads is not one, and a
// read too short to hold an id never takes one from an earlier read. The
// server only drains what installations send.
bool PeerBase::ReadWelcome(SOCKET socket)
{
    const int received = recv(socket, reinterpret_cast<char*>(tcpBuffer), 8, 0);
    if (tcp.role != kRoleClient || received < kPeerMessageLength || !HasMarker(tcpBuffer, kWelcomeMarker))
        return false;
    myId = ReadId(tcpBuffer);
    return true;
}

void PeerBase::SendRegistration()
{
    BYTE registration[kPeerMessageLength];
    WriteMessage(registration, kRegistrationMarker, static_cast<std::int16_t>(myId));
    udp.SendToAll(reinterpret_cast<const char*>(registration), kPeerMessageLength);
}

// Server role: a registration names its slot; it counts only when that slot
// holds a connection from the same host, so that no datagram can point
// another installation's pictures somewhere else.
void PeerBase::OnUdpRead(HWND, SOCKET, LPARAM)
{
    sockaddr_in source{};
    int sourceLength = sizeof source;
    const int received = recvfrom(udp.socket, reinterpret_cast<char*>(udpBuffer), kPictureBytes, 0,
                                  reinterpret_cast<sockaddr*>(&source), &sourceLength);
    if (received != kPeerMessageLength || !HasMarker(udpBuffer, kRegistrationMarker))
        return;
    const int id = ReadId(udpBuffer);
    if (id < 0 || id >= kSlotCount)
        return;
    PeerSlot& slot = slots[id];
    if (slot.socket == 0 || slot.address.sin_addr.s_addr != source.sin_addr.s_addr)
        return;
    slot.address.sin_port = source.sin_port;
}
