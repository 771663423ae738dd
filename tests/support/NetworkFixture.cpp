#include "tests/support/NetworkFixture.h"

#include <chrono>
#include <thread>

#include "platform/core/clock.h"
#include "platform/multimedia.h"

namespace nettest {
namespace {

// Tries first and looks at the deadline only after a failure, so the attempt runs at least once
// even with a wait of 0. The 1 ms pause keeps the loop from taking a whole processor.
template <typename Attempt>
bool Retry(Attempt attempt, int waitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (!attempt()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

LRESULT SocketWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Recorded before the link sees it, so the list also holds what the link handles. wParam
    // carries the socket, lParam the event and the error code.
    if (message >= WM_USER)
        received.push_back(
            Notification{message, static_cast<SOCKET>(wParam), WSAGETSELECTEVENT(lParam), WSAGETSELECTERROR(lParam)});
    if (link)
        link->OnMessage(hwnd, message, wParam, lParam);
    return Window::WindowProc(hwnd, message, wParam, lParam);
}

sockaddr_in Loopback(const char* address, int port)
{
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_port = htons(static_cast<std::uint16_t>(port));
    endpoint.sin_addr.s_addr = inet_addr(address);
    return endpoint;
}

StandInServer::~StandInServer()
{
    if (listener != 0)
        closesocket(listener);
    if (datagrams != 0)
        closesocket(datagrams);
}

bool StandInServer::Open(const char* address)
{
    // The system picks the TCP port, but the same number may be taken for datagrams. In that case
    // both sockets are dropped and another port is tried, up to 20 times.
    for (int attempt = 0; attempt < 20; ++attempt) {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local = Loopback(address, 0);
        int length = sizeof local;
        if (bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || listen(listener, 16) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length) != 0)
            return false;
        port = ntohs(local.sin_port);
        datagrams = socket(AF_INET, SOCK_DGRAM, 0);
        // getsockname has filled in the chosen port, so this bind asks for the same address and
        // number.
        if (bind(datagrams, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0)
            return true;
        closesocket(listener);
        closesocket(datagrams);
        // Zero means "not open" to the destructor, which would otherwise close these sockets a
        // second time.
        listener = datagrams = 0;
    }
    return false;
}

SOCKET StandInServer::AcceptOne()
{
    SOCKET accepted = INVALID_SOCKET;
    Retry([&] { return (accepted = accept(listener, nullptr, nullptr)) != INVALID_SOCKET; }, 2000);
    return accepted;
}

void StandInServer::SendTcp(SOCKET connection, const std::vector<BYTE>& bytes)
{
    send(connection, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0);
}

std::vector<BYTE> StandInServer::ReceiveDatagram(int waitMs, sockaddr_in* source)
{
    // Larger than any UDP payload, so no datagram is cut short.
    std::vector<BYTE> buffer(65536);
    int received = -1;
    sockaddr_in from{};
    int fromLength = sizeof from;
    Retry(
        [&] {
            received = recvfrom(datagrams, reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0,
                                reinterpret_cast<sockaddr*>(&from), &fromLength);
            return received >= 0;
        },
        waitMs);
    // A datagram without content gives the same empty vector as a wait that ran out.
    buffer.resize(received < 0 ? 0 : static_cast<std::size_t>(received));
    if (source)
        *source = from;
    return buffer;
}

void StandInServer::SendDatagram(const std::vector<BYTE>& bytes, const sockaddr_in& to)
{
    sendto(datagrams, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0,
           reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void SendDatagramFrom(const char* sourceAddress, const std::vector<BYTE>& bytes, const sockaddr_in& to)
{
    const SOCKET sender = socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in local = Loopback(sourceAddress, 0);
    // Port 0 lets the system choose the port; only the source address matters to the receiver.
    bind(sender, reinterpret_cast<const sockaddr*>(&local), sizeof local);
    sendto(sender, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0,
           reinterpret_cast<const sockaddr*>(&to), sizeof to);
    closesocket(sender);
}

void NetworkTest::SetUp()
{
    // The base comes first: the assets are copied into its scratch directory, and the window needs
    // the running runtime.
    testsupport::HeadlessRuntime::SetUp();
    CopyDefaultAssets();
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    ASSERT_TRUE(window.Create(nullptr, SW_SHOW, "QuorinNet", "QuorinNet", 1, 640, 480));
}

void NetworkTest::TearDown()
{
    // A link local to the test body is already destroyed by now, so the window must not forward
    // late messages to it.
    window.link = nullptr;
    WSACleanup();
    testsupport::HeadlessRuntime::TearDown();
}

bool NetworkTest::PumpUntil(const std::function<bool()>& done, int waitMs)
{
    return Retry(
        [&] {
            MSG msg;
            // The queue is emptied before the condition is asked, so done() sees the effect of all
            // messages that were due.
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            return done();
        },
        waitMs);
}

void NetworkTest::PumpFor(int waitMs)
{
    PumpUntil([] { return false; }, waitMs);
}

bool NetworkTest::RunLinkUntil(PeerLink& link, const std::function<bool()>& done, int waitMs)
{
    return PumpUntil(
        [&] {
            // Time moves before the poll, so the link sees the new value. With about 1 ms per
            // pass, 2000 ms of real waiting give at most some 40 simulated seconds.
            platform::clock::Advance(20);
            link.Poll(timeGetTime());
            return done();
        },
        waitMs);
}

int NetworkTest::CountEvents(UINT message, WORD event) const
{
    int count = 0;
    // Counts since the window was built, whatever the error code; a test that wants a fresh count
    // clears the list itself.
    for (const Notification& n : window.received)
        count += n.message == message && n.event == event ? 1 : 0;
    return count;
}

std::vector<BYTE> Picture(BYTE seed, std::size_t length)
{
    std::vector<BYTE> bytes(length);
    // The sum wraps at 256: seed 250 gives 250, 1, 8. Pictures of different seeds differ at every
    // position.
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<BYTE>(seed + i * 7);
    return bytes;
}

int Occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    // Searching on from the next character counts overlaps: "aa" occurs twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace nettest
