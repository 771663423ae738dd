// Real sockets on loopback for the network tests: a headless window that
// receives the socket notifications (and hands them to a link when one is
// attached), a pump with a bounded wait, and a stand-in server driven by the
// test step by step.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/Window.h"
#include "network/PeerBase.h"
#include "network/PeerLink.h"
#include "platform/sockets.h"
#include "tests/support/HeadlessRuntime.h"

namespace nettest {

struct Notification {
    UINT message;
    SOCKET socket;
    WORD event;
    WORD error;
};

class SocketWindow : public Window {
public:
    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    PeerBase* link = nullptr;
    std::vector<Notification> received;
};

// A second loopback address: a host other than the server.
constexpr const char* kOtherHost = "127.0.0.2";

sockaddr_in Loopback(const char* address, int port);

// Server side, by hand: a listener and a datagram socket on one port.
class StandInServer {
public:
    ~StandInServer();
    bool Open(const char* address = "127.0.0.1");
    // Waits (bounded) for the installation's connection.
    SOCKET AcceptOne();
    void SendTcp(SOCKET connection, const std::vector<BYTE>& bytes);
    // The next datagram, or an empty vector when none came within the wait.
    std::vector<BYTE> ReceiveDatagram(int waitMs = 1000, sockaddr_in* source = nullptr);
    // One datagram to `to` from this server's own datagram socket.
    void SendDatagram(const std::vector<BYTE>& bytes, const sockaddr_in& to);

    int port = 0;
    SOCKET listener = 0;
    SOCKET datagrams = 0;
};

// A datagram from another address of this host.
void SendDatagramFrom(const char* sourceAddress, const std::vector<BYTE>& bytes, const sockaddr_in& to);

class NetworkTest : public testsupport::HeadlessRuntime {
protected:
    void SetUp() override;
    void TearDown() override;

    // Dispatches whatever is due, repeatedly, until `done` or `waitMs` of
    // real time have passed; answers `done()`.
    bool PumpUntil(const std::function<bool()>& done, int waitMs = 2000);
    // Lets `waitMs` of real time pass while dispatching.
    void PumpFor(int waitMs);
    // As PumpUntil, letting `link` do what is due on every pass, as the
    // App's loop does; the simulated clock runs 20 times faster than the
    // real one meanwhile, so that waits of seconds take a fraction.
    bool RunLinkUntil(PeerLink& link, const std::function<bool()>& done, int waitMs = 2000);
    int CountEvents(UINT message, WORD event) const;

    SocketWindow window;
};

std::vector<BYTE> Picture(BYTE seed, std::size_t length = kPictureBytes);

// How often `part` occurs in `text` (a captured log), overlaps counted.
int Occurrences(const std::string& text, const std::string& part);

} // namespace nettest
