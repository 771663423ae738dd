// The peer link's common part: the socket layer's lifetime, the two links,
// the slots and the handlers of the socket notifications.
#pragma once

#include "network/PeerSlot.h"
#include "network/TcpLink.h"
#include "network/UdpLink.h"

// Welcome (server to client, by TCP) and registration (client to server, by
// UDP): a 16-bit marker and a signed 16-bit slot id, little-endian.
constexpr BYTE kWelcomeMarker[2] = {0xFF, 0xFF};
constexpr BYTE kRegistrationMarker[2] = {0xFE, 0xFF};
constexpr int kPeerMessageLength = 4;
// 128 x 128 pixels, three bytes each.
constexpr int kPictureBytes = 49152;

class PeerBase {
public:
    PeerBase();
    virtual ~PeerBase();

    virtual bool Start(HWND window, INT role, const char* host, int port);
    virtual void OnAccept(HWND window, SOCKET socket, LPARAM lParam);
    virtual void OnConnect(HWND window, SOCKET socket, LPARAM lParam);
    virtual void OnClose(HWND window, SOCKET socket, LPARAM lParam);
    virtual void OnTcpRead(HWND window, SOCKET socket, LPARAM lParam);
    virtual void OnUdpRead(HWND window, SOCKET socket, LPARAM lParam);

    // True when the message was a socket notification it handled.
    bool OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND window;
    INT myId;
    TcpLink tcp;
    UdpLink udp;
    BYTE tcpBuffer[256];
    BYTE udpBuffer[kPictureBytes];
    PeerSlot slots[kSlotCount];

protected:
    // One TCP read; true when it was a welcome, whose id is now `myId`.
    bool ReadWelcome(SOCKET socket);
    // The registration of `myId`, to every occupied slot's endpoint.
    void SendRegistration();

private:
    bool StartSocketLayer();
    // Each start-up of the socket layer is matched by one cleanup, so a link
    // that never started leaves other users of the layer alone.
    bool socketLayerStarted = false;
    PeerSlot* SlotHolding(SOCKET socket);
    PeerSlot* FreeSlot();
};
