// The stream side of the link: the connection to the server (client role),
// or the socket that accepts installations (server role).
#pragma once

#include "network/PeerSlot.h"

class PeerBase;

class TcpLink {
public:
    virtual ~TcpLink();

    // Client role: connects, and succeeds whatever the connection does.
    // Server role: listens on `host` (a dotted address; empty: every
    // address), and answers whether it could.
    bool Start(PeerBase* owner, HWND window, INT role, const char* host, int port);
    bool Connect(const char* host, int port);
    // Connect to an address already looked up (the link's later tries).
    bool ConnectTo(ULONG address, int port);
    bool Listen(int port, ULONG address = INADDR_ANY);

    PeerBase* owner = nullptr;
    HWND window = nullptr;
    INT role = 0;
    SOCKET socket = 0; // the listening socket; 0 in the client role

private:
    bool OpenServerSocket();
    bool ConnectServerSocket(ULONG address, std::int16_t family, int port);
};
