// The installation's link to an image server: registers by the welcome's
// id and keeps the latest complete picture. It tells the operator's log of
// every change of the link, never of anything that merely repeats.
#pragma once

#include <memory>
#include <string>

#include "network/LinkRetry.h"
#include "network/PeerBase.h"

class PeerLink : public PeerBase {
public:
    PeerLink();
    ~PeerLink() override;

    bool Start(HWND window, INT role, const char* host, int port) override;
    void OnConnect(HWND window, SOCKET socket, LPARAM lParam) override;
    void OnClose(HWND window, SOCKET socket, LPARAM lParam) override;
    void OnTcpRead(HWND window, SOCKET socket, LPARAM lParam) override;
    void OnUdpRead(HWND window, SOCKET socket, LPARAM lParam) override;

    // On every pass of the loop: the next try when one is due. Does nothing
    // unless `reconnect` is set.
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

private:
    enum class Status { None, Connecting, Registered, Refused, Unreachable, Lost, NoWelcome, Unresolved };

    void Report(Status status, int detail = 0);
    void LinkDown(Status why, int detail = 0);
    void TryAgain(DWORD now);
    void CloseServerConnection(SOCKET socket);

    std::string host;
    int port = 0;
    LinkRetry retry;
    Status reported = Status::None;
    INT reportedId = -1;
};
