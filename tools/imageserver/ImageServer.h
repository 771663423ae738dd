// The image server: the listening role of the peer link on a headless
// window, sending one picture every interval to each registered
// installation.
//
// The clock's work (time-outs, sends, looks at the folder) runs on every
// pass of the loop, however busy the sockets are: a pass handles a bounded
// number of messages before it. Pictures go out an interval apart from send
// to send; the next one is made ready right after a send, and decoded off
// this thread, so that no file can hold a send up. Between events the
// server sleeps; each pass feeds the service manager's watchdog.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/Window.h"
#include "tools/imageserver/PictureSource.h"
#include "tools/imageserver/ServerLog.h"
#include "tools/imageserver/ServerPeer.h"
#include "tools/imageserver/ServerSettings.h"
#include "tools/imageserver/ServerStats.h"
#include "tools/imageserver/ServerStatus.h"

class ImageServer : public Window {
public:
    // Messages handled in one pass before the clock's work.
    static constexpr int kMessagesPerPass = 64;
    // Between looks at the folder while pictures go out, and the longest
    // sleep (which bounds how late a termination signal can be seen).
    static constexpr DWORD kFolderLookMs = 500;
    // How often a decode the next send waits for is looked at.
    static constexpr DWORD kDecodeLookMs = 10;

    // How the loop sleeps until its next work: at most `waitMs`, less when
    // a socket has something.
    using Wait = std::function<void(int waitMs)>;

    ImageServer(PictureSource source, const ServerSettings& settings);

    // Listens on `address` (dotted; empty: every address). False with
    // `error` saying why and what to do.
    bool Init(int port, std::string* error, const std::string& address = "");
    // Runs until the window closes (SIGINT or SIGTERM), or, with `until`,
    // until the clock reaches it; the exit code.
    int Serve(std::optional<DWORD> until = std::nullopt);
    void SetWait(Wait wait) { this->wait = std::move(wait); }
    // Does what is due: time-outs, the picture, the log's summaries.
    void Tick() override;
    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // Milliseconds until Tick has something to do.
    int MillisecondsToNextWork() const;
    // How long the send that is due has waited while a picture was ready
    // for it; 0 when none is due.
    int MillisecondsBehind() const;
    // Installations that have registered an endpoint for their pictures.
    int RegisteredCount() const;
    const ServerPeer& Peer() const { return peer; }
    // The counts go to `status` after every pass of the loop (--status).
    void PublishTo(ServerStatus* status) { statusPage = status; }
    const ServerStats& Stats() const { return stats; }

private:
    void SendPictures(DWORD now);
    void SendTo(int slot);
    void PrepareNext(bool orAnother);

    imageserver::ServerLog log;
    ServerStats stats;
    ServerPeer peer;
    PictureSource pictures;
    ServerSettings settings;
    Wait wait;
    bool clockStarted = false;
    DWORD nextSend = 0;
    DWORD nextFolderLook = 0;
    PictureSource::State pictureState = PictureSource::State::None;
    bool waitingForPictures = false;
    ServerStatus* statusPage = nullptr;
};
