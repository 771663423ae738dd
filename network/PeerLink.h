// The installation's link to an image server: registers by the welcome's
// id and keeps the latest complete picture. It tells the operator's log of
// every change of the link, never of anything that merely repeats.
#pragma once

#include <memory>
#include <string>

#include "network/LinkRetry.h"
#include "network/PeerBase.h"
#include "platform/log/LineBursts.h"

class PeerLink : public PeerBase {
public:
    PeerLink();
    ~PeerLink() override;

    bool Start(HWND window, INT role, const char* host, int port) override;
    void OnConnect(HWND window, SOCKET socket, LPARAM lParam) override;
    void OnClose(HWND window, SOCKET socket, LPARAM lParam) override;
    void OnTcpRead(HWND window, SOCKET socket, LPARAM lParam) override;
    void OnUdpRead(HWND window, SOCKET socket, LPARAM lParam) override;

    // A server may change the slot it gives as often as it likes; it gets
    // at most one registration in this time, the latest slot's.
    static constexpr DWORD kRegistrationSpacingMs = 1000;
    // A server's stream carries one welcome. Reads beyond these in a second
    // wait for the next, so that a server flooding the stream is slowed by
    // its own connection instead of holding a core here.
    static constexpr int kStreamReadsPerSecond = 64;

    // On every pass of the loop: a read or a registration held back by its
    // pace, the log's summaries, and, when `reconnect` is set, the next try
    // when one is due.
    void Poll(DWORD now);

    // The link last told that it is down: refused, unreachable, lost, not
    // found or without a welcome.
    bool IsDown() const
    {
        return reported != Status::None && reported != Status::Connecting && reported != Status::Registered;
    }

    std::unique_ptr<BYTE[]> image; // kPictureBytes, once started
    BYTE imageReady;
    // Set before Start: a refused or lost link, or one without a welcome,
    // tries again (LinkRetry) until it is registered, and a lost link shows
    // no picture until a new one arrives. Without it the link never does.
    bool reconnect = false;
    // For the status page: whole pictures taken since the start, and whether
    // the server has welcomed the link and not lost it since.
    long long picturesReceived = 0;
    bool Registered() const { return reported == Status::Registered; }

private:
    enum class Status { None, Connecting, Registered, Refused, Unreachable, Lost, NoWelcome, Unresolved };

    bool StreamReadAllowed(DWORD now);
    void ReadStream(SOCKET socket, DWORD now);
    void RegisterWhenSpaced(DWORD now);
    void Report(Status status, int detail = 0);
    void LinkDown(Status why, int detail = 0);
    void TryAgain(DWORD now);
    void CloseServerConnection(SOCKET socket);

    std::string host;
    int port = 0;
    LinkRetry retry;
    Status reported = Status::None;
    INT reportedId = -1;
    platform::log::LineBursts bursts;
    bool registrationDue = false;
    bool registeredBefore = false; // on this connection
    DWORD lastRegistration = 0;
    DWORD readsSince = 0; // the second the stream's reads are counted in
    int reads = 0;
    SOCKET heldRead = 0;  // a notified read waiting for the next second
};
