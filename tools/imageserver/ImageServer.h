// The image server: the listening role of the peer link on a headless
// window, sending one picture every interval to each registered
// installation.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "app/Window.h"
#include "network/PeerBase.h"
#include "tools/imageserver/PictureSource.h"

class ImageServer : public Window {
public:
    ImageServer(PictureSource source, DWORD intervalMs, std::FILE* log);

    // False with `error` saying why and what to do.
    bool Init(int port, std::string* error);
    void Tick() override;
    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // Installations that have registered an endpoint for their pictures.
    int RegisteredCount() const;

private:
    struct SlotView {
        SOCKET socket;
        std::uint16_t port;
    };

    void SendPictures();
    void ReportSlotChanges(const SlotView (&before)[kSlotCount]);
    static bool IsRegistered(const PeerSlot& slot);

    PeerBase peer;
    PictureSource pictures;
    DWORD interval;
    std::FILE* log;
    bool clockStarted = false;
    DWORD nextSend = 0;
    bool waitingForPictures = false;
    std::vector<std::uint8_t> picture;
};
