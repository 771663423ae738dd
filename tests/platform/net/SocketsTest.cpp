/*
 * Checks the Winsock-style socket layer over real loopback sockets: start-up counting, address
 * lookup, and above all the window messages that WSAAsyncSelect asks for. The fixture holds one
 * start-up of the layer and a window that records the events it receives. Tests pump messages
 * until an expected event has come, then often pump a little longer to show that no extra one
 * follows. Event order matters throughout, since a receive call is what allows the next FD_READ.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "platform/faults.h"
#include "tests/support/NetworkFixture.h"

using nettest::Loopback;
using nettest::NetworkTest;
using SocketsTest = NetworkTest;

namespace {

// Numbered above WM_USER, the range left to a program's own messages; CountEvents picks out socket
// events by it.
constexpr UINT kMessage = WM_USER + 7;

} // namespace

TEST_F(SocketsTest, HandlesAreNeverZeroEvenWithStandardInputClosed)
{
    const int savedInput = dup(0);
    ASSERT_GE(savedInput, 0);
    // POSIX gives a new descriptor the lowest free number, so with 0 closed the next socket could
    // come out as 0, which callers may take for no socket. The duplicate keeps the real input to
    // be put back before the checks.
    close(0);
    const SOCKET first = socket(AF_INET, SOCK_DGRAM, 0);
    const SOCKET second = socket(AF_INET, SOCK_STREAM, 0);
    dup2(savedInput, 0);
    close(savedInput);
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, INVALID_SOCKET);
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, first);
    EXPECT_EQ(closesocket(first), 0);
    EXPECT_EQ(closesocket(second), 0);
}

TEST_F(SocketsTest, StartupOffersVersionTwoTwoAndCountsItsUsers)
{
    WSADATA data{};
    // MAKEWORD puts the major version in the low byte, so this asks for 1.1. The answer repeats
    // the version asked for, while wHighVersion names the highest on offer. MAKEWORD(0, 2) below
    // is version 0.2, which is refused.
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
    EXPECT_EQ(data.wHighVersion, MAKEWORD(2, 2));
    EXPECT_EQ(WSAStartup(MAKEWORD(0, 2), &data), WSAVERNOTSUPPORTED);
    EXPECT_EQ(WSACleanup(), 0);
    {
        // The code given to the switch becomes the return value of WSAStartup.
        platform::faults::Scoped refuse("net.WSAStartup", WSASYSNOTREADY);
        EXPECT_EQ(WSAStartup(MAKEWORD(2, 2), &data), WSASYSNOTREADY);
    }
    // The fixture's own start-up still holds the layer.
    EXPECT_NE(socket(AF_INET, SOCK_DGRAM, 0), INVALID_SOCKET);
}

TEST_F(SocketsTest, LastCleanupClosesEverySocketTheLayerMade)
{
    const SOCKET open = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_NE(open, INVALID_SOCKET);
    // This gives back the fixture's start-up, the last one held, so the layer shuts down and the
    // still open socket goes with it.
    ASSERT_EQ(WSACleanup(), 0);
    EXPECT_EQ(closesocket(open), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0); // for the fixture's cleanup
}

TEST_F(SocketsTest, DottedAddressesResolveWithoutNameServiceAndTheFaultSwitchStopsAll)
{
    const hostent* entry = gethostbyname("127.0.0.1");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->h_addrtype, AF_INET);
    EXPECT_EQ(entry->h_length, 4);
    ULONG address;
    // Both h_addr_list and inet_addr hold the address in network byte order, so the raw bytes
    // compare without conversion.
    std::memcpy(&address, entry->h_addr_list[0], 4);
    EXPECT_EQ(address, inet_addr("127.0.0.1"));
    EXPECT_EQ(inet_addr("not an address"), INADDR_NONE);

    const ULONG none = INADDR_NONE;
    EXPECT_EQ(gethostbyaddr(reinterpret_cast<const char*>(&none), 4, AF_INET), nullptr);

    platform::faults::Scoped unresolvable("net.Resolve");
    EXPECT_EQ(gethostbyname("127.0.0.1"), nullptr);
    EXPECT_EQ(gethostbyaddr(reinterpret_cast<const char*>(&address), 4, AF_INET), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
}

TEST_F(SocketsTest, RefusedConnectionWouldBlockThenOneConnectEventWithItsError)
{
    // A port that nobody listens on: bound, never listening.
    const SOCKET placeholder = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local = Loopback("127.0.0.1", 0);
    int length = sizeof local;
    // Port 0 lets the system choose a free port; getsockname then reads the choice back into local
    // for the client to connect to.
    ASSERT_EQ(bind(placeholder, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ASSERT_EQ(getsockname(placeholder, reinterpret_cast<sockaddr*>(&local), &length), 0);

    const SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
    // WSAAsyncSelect also makes the socket non-blocking, which is why connect fails with
    // WSAEWOULDBLOCK and its outcome arrives as an event.
    ASSERT_EQ(WSAAsyncSelect(client, window.hwnd, kMessage, FD_READ | FD_CONNECT | FD_CLOSE | FD_WRITE), 0);
    EXPECT_EQ(connect(client, reinterpret_cast<sockaddr*>(&local), sizeof local), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

    ASSERT_TRUE(PumpUntil([&] { return CountEvents(kMessage, FD_CONNECT) > 0; }));
    // Leaves time for a stray FD_CLOSE, FD_READ or FD_WRITE to show up before the total is
    // checked.
    PumpFor(50);
    ASSERT_EQ(window.received.size(), 1u) << "a refusal is reported once and by nothing else";
    EXPECT_EQ(window.received[0].socket, client);
    EXPECT_EQ(window.received[0].error, WSAECONNREFUSED);
}

TEST_F(SocketsTest, StreamEventsConnectWriteReadOnceUntilReceivedThenCloseOnce)
{
    nettest::StandInServer server;
    ASSERT_TRUE(server.Open());
    const SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(WSAAsyncSelect(client, window.hwnd, kMessage, FD_READ | FD_CONNECT | FD_CLOSE | FD_WRITE), 0);
    const sockaddr_in remote = Loopback("127.0.0.1", server.port);
    connect(client, reinterpret_cast<const sockaddr*>(&remote), sizeof remote);
    const SOCKET accepted = server.AcceptOne();
    ASSERT_NE(accepted, INVALID_SOCKET);
    // FD_WRITE comes after FD_CONNECT, so once it is here both have been recorded and the first
    // entry must be the connect.
    ASSERT_TRUE(PumpUntil([&] { return CountEvents(kMessage, FD_WRITE) == 1; }));
    ASSERT_EQ(CountEvents(kMessage, FD_CONNECT), 1);
    EXPECT_EQ(window.received[0].event, FD_CONNECT);
    EXPECT_EQ(window.received[0].error, 0);

    server.SendTcp(accepted, {1, 2, 3, 4, 5, 6});
    ASSERT_TRUE(PumpUntil([&] { return CountEvents(kMessage, FD_READ) == 1; }));
    // The first six bytes are still unread, so the event already given stands for this byte too.
    server.SendTcp(accepted, {7});
    PumpFor(30);
    EXPECT_EQ(CountEvents(kMessage, FD_READ), 1) << "a second FD_READ before recv";

    char buffer[4];
    // Takes 4 of the 7 bytes sent. The 3 left over must raise a new FD_READ, although nothing more
    // arrives.
    ASSERT_EQ(recv(client, buffer, 4, 0), 4);
    ASSERT_TRUE(PumpUntil([&] { return CountEvents(kMessage, FD_READ) == 2; })) << "data left over after recv";
    closesocket(accepted);
    PumpFor(30);
    EXPECT_EQ(CountEvents(kMessage, FD_CLOSE), 0) << "the end of the stream before its data was read";
    // Empties the stream, and only then may the FD_CLOSE held back since the peer closed be
    // delivered.
    ASSERT_EQ(recv(client, buffer, 4, 0), 3);
    ASSERT_TRUE(PumpUntil([&] { return CountEvents(kMessage, FD_CLOSE) == 1; }));
    PumpFor(30);
    EXPECT_EQ(CountEvents(kMessage, FD_CLOSE), 1);
    EXPECT_EQ(CountEvents(kMessage, FD_WRITE), 1) << "FD_WRITE for a socket merely being writable";
}

TEST_F(SocketsTest, OversizedDatagramFailsWithMessageSizeAndIsDropped)
{
    nettest::StandInServer server;
    ASSERT_TRUE(server.Open());
    const SOCKET receiver = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local = Loopback("127.0.0.1", 0);
    int length = sizeof local;
    ASSERT_EQ(bind(receiver, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ASSERT_EQ(getsockname(receiver, reinterpret_cast<sockaddr*>(&local), &length), 0);
    ASSERT_EQ(WSAAsyncSelect(receiver, window.hwnd, kMessage, FD_READ | FD_WRITE), 0);

    // One byte more than the 100-byte buffer below; the second datagram fits exactly.
    server.SendDatagram(nettest::Picture(1, 101), local);
    server.SendDatagram(nettest::Picture(2, 100), local);
    ASSERT_TRUE(PumpUntil([&] { return CountEvents(kMessage, FD_READ) == 1; }));
    EXPECT_EQ(CountEvents(kMessage, FD_WRITE), 1);

    char buffer[100];
    sockaddr_in from{};
    int fromLength = sizeof from;
    // The failed call still uses up the datagram and allows the next FD_READ, so the one behind it
    // is announced and can be read whole.
    EXPECT_EQ(recvfrom(receiver, buffer, 100, 0, reinterpret_cast<sockaddr*>(&from), &fromLength), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    ASSERT_TRUE(PumpUntil([&] { return CountEvents(kMessage, FD_READ) == 2; })) << "no FD_READ for the queued one";
    ASSERT_EQ(recvfrom(receiver, buffer, 100, 0, reinterpret_cast<sockaddr*>(&from), &fromLength), 100);
    EXPECT_EQ(std::memcmp(buffer, nettest::Picture(2, 100).data(), 100), 0);
    EXPECT_EQ(from.sin_addr.s_addr, inet_addr("127.0.0.1"));
    EXPECT_EQ(ntohs(from.sin_port), server.port);
    closesocket(receiver);
}

TEST_F(SocketsTest, AcceptedSocketsTakeOverTheListenersEvents)
{
    const SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local = Loopback("127.0.0.1", 0);
    int length = sizeof local;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length), 0);
    // The listener asks for FD_READ and FD_CLOSE on behalf of the sockets it accepts, as no
    // WSAAsyncSelect call is made for the accepted one.
    ASSERT_EQ(WSAAsyncSelect(listener, window.hwnd, kMessage, FD_ACCEPT | FD_READ | FD_CLOSE), 0);

    const SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
    connect(client, reinterpret_cast<sockaddr*>(&local), sizeof local);
    ASSERT_TRUE(PumpUntil([&] { return CountEvents(kMessage, FD_ACCEPT) == 1; }));
    sockaddr_in peer{};
    int peerLength = sizeof peer;
    const SOCKET accepted = accept(listener, reinterpret_cast<sockaddr*>(&peer), &peerLength);
    ASSERT_NE(accepted, INVALID_SOCKET);
    EXPECT_EQ(peer.sin_addr.s_addr, inet_addr("127.0.0.1"));

    // Repeats the send until the byte is taken, whatever state the client's connection is in at
    // first.
    ASSERT_TRUE(PumpUntil([&] { return send(client, "x", 1, 0) == 1; }));
    ASSERT_TRUE(PumpUntil([&] { return CountEvents(kMessage, FD_READ) == 1; }));
    EXPECT_EQ(window.received.back().socket, accepted);
    closesocket(client);
    // The byte from the client is still unread and would hold back FD_CLOSE, so the condition
    // itself receives while it waits.
    ASSERT_TRUE(PumpUntil([&] {
        char byte;
        recv(accepted, &byte, 1, 0);
        return CountEvents(kMessage, FD_CLOSE) == 1;
    }));
    EXPECT_EQ(window.received.back().socket, accepted);
}
