// One peer of the link: its stream socket and its datagram endpoint.
#pragma once

#include "platform/sockets.h"
#include "platform/user.h"

// Socket notifications: wParam is the socket, the low word of lParam the
// event, the high word its error.
constexpr UINT WM_PEER_TCP = WM_USER + 100;
constexpr UINT WM_PEER_UDP = WM_USER + 101;

// The two roles the socket classes carry.
constexpr int kRoleServer = 0;
constexpr int kRoleClient = 1;

constexpr int kSlotCount = 8;

class PeerSlot {
public:
    virtual ~PeerSlot() {}

    SOCKET socket = 0; // 0: the slot is free
    sockaddr_in address{};
    INT id = 0;
};
