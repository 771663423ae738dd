// The datagram side of the link: registration out, pictures in (client
// role), or registrations in, pictures out (server role).
#pragma once

#include "network/PeerSlot.h"

class PeerBase;

class UdpLink {
public:
    // The socket is released by the socket layer's cleanup.
    virtual ~UdpLink() {}

    // Client role: opens the socket, and succeeds whatever that does.
    // Server role: binds it to `host` as the stream side listens, and
    // answers whether it could.
    bool Start(PeerBase* owner, HWND window, INT role, const char* host, int port);
    bool OpenSocket(const char* host, int port);
    // Points slot 0 at an address already looked up, opening the socket if
    // there is none yet (the link's later tries).
    bool AimAt(ULONG address, int port);
    bool Bind(int port, ULONG address = INADDR_ANY);
    // One datagram to every occupied slot; results are not looked at.
    void SendToAll(const char* data, int length);

    PeerBase* owner = nullptr;
    HWND window = nullptr;
    INT role = 0;
    SOCKET socket = 0;
};
