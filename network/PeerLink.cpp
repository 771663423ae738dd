#include "network/PeerLink.h"

#include <cstring>
#include <new>

PeerLink::PeerLink() : imageReady(0) {}

PeerLink::~PeerLink() = default;

bool PeerLink::Start(HWND linkWindow, INT role, const char* host, int port)
{
    image.reset(new (std::nothrow) BYTE[kPictureBytes]);
    if (!image)
        return false;
    return PeerBase::Start(linkWindow, role, host, port);
}

// Datagrams land in udpBuffer first, so `image` only ever holds a whole
// picture, and only one from the server's host.
void PeerLink::OnUdpRead(HWND, SOCKET, LPARAM)
{
    sockaddr_in source{};
    int sourceLength = sizeof source;
    const int received = recvfrom(udp.socket, reinterpret_cast<char*>(udpBuffer), kPictureBytes, 0,
                                  reinterpret_cast<sockaddr*>(&source), &sourceLength);
    if (received != kPictureBytes || source.sin_addr.s_addr != slots[0].address.sin_addr.s_addr)
        return;
    imageReady = 1;
    std::memcpy(image.get(), udpBuffer, kPictureBytes);
}
