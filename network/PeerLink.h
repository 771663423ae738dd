// The installation's link to an image server: registers by the welcome's
// id and keeps the latest complete picture.
#pragma once

#include <memory>

#include "network/PeerBase.h"

class PeerLink : public PeerBase {
public:
    PeerLink();
    ~PeerLink() override;

    bool Start(HWND window, INT role, const char* host, int port) override;
    void OnUdpRead(HWND window, SOCKET socket, LPARAM lParam) override;

    std::unique_ptr<BYTE[]> image; // kPictureBytes, once started
    BYTE imageReady;
};
