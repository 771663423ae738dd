// The image server: the listening role of the peer link on a headless
// window, sending one picture every interval to each registered
// installation.
//
// Slots go to real installations: a connection that does not register in
// time is closed, one that vanished is found by TCP keep-alive, and one that
// finds every slot taken is turned away with a line on the log. Pictures go
// out an interval apart from send to send; the next one is decoded right
// after a send, off the sending path. Between events the server sleeps.
#pragma once

#include <string>

#include "common/Window.h"
#include "network/PeerBase.h"
#include "tools/imageserver/PictureSource.h"
#include "tools/imageserver/ServerLog.h"
#include "tools/imageserver/ServerStats.h"
#include "tools/imageserver/ServerStatus.h"

struct ServerSettings {
    DWORD intervalMs = 2000;
    // A connection must register its datagram endpoint within this time.
    DWORD registrationTimeoutMs = 10000;
    // Keep-alive: a silent peer is probed after 10 s, every 5 s, and let go
    // after 3 unanswered probes (about 25 s after it vanished).
    int keepAliveIdleSeconds = 10;
    int keepAliveIntervalSeconds = 5;
    int keepAliveProbes = 3;
};

class ImageServer : public Window {
public:
    ImageServer(PictureSource source, const ServerSettings& settings);

    // False with `error` saying why and what to do.
    bool Init(int port, std::string* error);
    // Runs until the window closes (SIGINT or SIGTERM); the exit code.
    int Serve();
    // Does what is due: time-outs, the picture, the log's summaries.
    void Tick() override;
    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // Milliseconds until Tick has something to do.
    int MillisecondsToNextWork() const;
    // Installations that have registered an endpoint for their pictures.
    int RegisteredCount() const;
    const PeerBase& Peer() const { return peer; }
    // The counts go to `status` after every pass of the loop (--status).
    void PublishTo(ServerStatus* status) { statusPage = status; }
    const ServerStats& Stats() const { return stats; }

private:
    // Between looks at the folder while pictures go out, and the longest
    // sleep (which bounds how late a termination signal can be seen).
    static constexpr DWORD kFolderLookMs = 500;

    struct SlotView {
        SOCKET socket;
        std::uint16_t port;
    };
    struct SlotState {
        DWORD connectedAt = 0;
        bool sendFailing = false;
    };

    bool AllSlotsTaken() const;
    void TurnAway();
    void CloseUnregistered(DWORD now);
    void SendPictures(DWORD now);
    void SendTo(int slot);
    void PrepareNext();
    // `closeError`: the error a closed connection ended with.
    void ReportSlotChanges(const SlotView (&before)[kSlotCount], int closeError);
    static bool IsRegistered(const PeerSlot& slot);

    PeerBase peer;
    PictureSource pictures;
    ServerSettings settings;
    imageserver::ServerLog log;
    SlotState states[kSlotCount];
    bool clockStarted = false;
    DWORD nextSend = 0;
    DWORD nextFolderLook = 0;
    bool pictureReady = false;
    bool waitingForPictures = false;
    ServerStats stats;
    ServerStatus* statusPage = nullptr;
};
