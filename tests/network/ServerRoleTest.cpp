/*
 * Runs a PeerBase in the server role on a loopback port and plays the installations against it
 * with plain sockets. Join opens a TCP connection, ReadWelcome pumps the server until its answer
 * can be read, and Register sends the datagram that ties a UDP port to a slot. The order matters,
 * because a registration counts only for a slot that a connection already holds. The helpers
 * gather their sockets in clients, which keeps them open during a test and lets TearDown close
 * them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "network/PeerBase.h"
#include "tests/support/NetworkFixture.h"

using nettest::Loopback;

namespace {

class ServerRoleTest : public nettest::NetworkTest {
protected:
    void SetUp() override
    {
        nettest::NetworkTest::SetUp();
        {
            // A port free for both protocols, given up again for the server.
            nettest::StandInServer probe;
            ASSERT_TRUE(probe.Open());
            port = probe.port;
        }
        window.link = &server;
        ASSERT_TRUE(server.Start(window.hwnd, kRoleServer, "", port));
    }

    void TearDown() override
    {
        for (SOCKET c : clients)
            closesocket(c);
        window.link = nullptr;
        nettest::NetworkTest::TearDown();
    }

    // A plain installation: connects from `from` and reads its welcome.
    SOCKET Join(const char* from = "127.0.0.1")
    {
        const SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
        // Port 0 lets the system pick a free port; the address decides which host the server sees.
        const sockaddr_in local = Loopback(from, 0);
        bind(client, reinterpret_cast<const sockaddr*>(&local), sizeof local);
        const sockaddr_in remote = Loopback("127.0.0.1", port);
        connect(client, reinterpret_cast<const sockaddr*>(&remote), sizeof remote);
        clients.push_back(client);
        return client;
    }

    // The welcome's id; -100 when the connection ended; -200 when nothing came.
    int ReadWelcome(SOCKET client)
    {
        BYTE bytes[8];
        int received = -1;
        // The server accepts and answers only while messages are pumped, so the read is tried from
        // inside the pump.
        PumpUntil([&] { return (received = recv(client, reinterpret_cast<char*>(bytes), 8, 0)) >= 0; });
        if (received == 0)
            return -100;
        // A timeout leaves received at -1 and ends here too. The buffer holds 8 bytes so that a
        // welcome longer than 4 fails the length check.
        if (received != 4 || bytes[0] != 0xFF || bytes[1] != 0xFF)
            return -200;
        // The cast keeps the sign: bytes FF FF give -1, not 65535.
        return static_cast<std::int16_t>(bytes[2] | (bytes[3] << 8));
    }

    // A registration datagram from a socket bound to `from`; answers its port.
    int Register(int id, const char* from = "127.0.0.1", int length = 4)
    {
        const SOCKET sender = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local = Loopback(from, 0);
        int localLength = sizeof local;
        bind(sender, reinterpret_cast<const sockaddr*>(&local), sizeof local);
        // The socket was bound to port 0, so the port it really got has to be asked for.
        getsockname(sender, reinterpret_cast<sockaddr*>(&local), &localLength);
        // The fifth byte is sent only when length is 5, for a registration that is one byte too
        // long.
        const BYTE message[5] = {0xFE, 0xFF, static_cast<BYTE>(id & 0xFF), static_cast<BYTE>((id >> 8) & 0xFF), 0};
        const sockaddr_in remote = Loopback("127.0.0.1", port);
        sendto(sender, reinterpret_cast<const char*>(message), length, 0, reinterpret_cast<const sockaddr*>(&remote),
               sizeof remote);
        clients.push_back(sender);
        PumpFor(20);
        return ntohs(local.sin_port);
    }

    PeerBase server;
    int port = 0;
    std::vector<SOCKET> clients;
};

} // namespace

TEST_F(ServerRoleTest, ListensOnBothSocketsOfItsPort)
{
    EXPECT_NE(server.tcp.socket, 0u);
    EXPECT_NE(server.udp.socket, 0u);
    EXPECT_EQ(server.tcp.role, kRoleServer);
    for (const PeerSlot& slot : server.slots)
        EXPECT_EQ(slot.socket, 0u);
}

TEST_F(ServerRoleTest, APortInUseFailsTheStartWithItsReason)
{
    PeerBase second;
    EXPECT_FALSE(second.Start(window.hwnd, kRoleServer, "", port));
    // The error is read after Start has returned, so nothing Start does after the failure may
    // overwrite it.
    EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
}

TEST_F(ServerRoleTest, EightInstallationsGetSlotsInOrderAndANinthIsClosedAtOnce)
{
    for (int id = 0; id < kSlotCount; ++id)
        EXPECT_EQ(ReadWelcome(Join()), id);
    // With every slot taken the server closes the new connection without a welcome, which recv
    // reports as 0 and ReadWelcome as -100.
    EXPECT_EQ(ReadWelcome(Join()), -100);
    for (const PeerSlot& slot : server.slots)
        EXPECT_NE(slot.socket, 0u);
}

TEST_F(ServerRoleTest, AClosedConnectionFreesItsSlotForTheNextInstallation)
{
    const SOCKET first = Join();
    ASSERT_EQ(ReadWelcome(first), 0);
    ASSERT_EQ(ReadWelcome(Join()), 1);
    closesocket(first);
    // Taken off the list so that TearDown does not close the same number again, which a later Join
    // may have been given.
    clients.erase(clients.begin());
    // The server has to notice the close first. Slot 1 is still held, so a Join before that would
    // get 2 instead of 0.
    ASSERT_TRUE(PumpUntil([&] { return server.slots[0].socket == 0; }));
    EXPECT_EQ(ReadWelcome(Join()), 0);
}

TEST_F(ServerRoleTest, ARegistrationCountsOnlyFromTheSlotsHostAndForItsId)
{
    ASSERT_EQ(ReadWelcome(Join("127.0.0.1")), 0);
    ASSERT_EQ(ReadWelcome(Join(nettest::kOtherHost)), 1);

    struct Forgery {
        const char* what;
        int id;
        const char* from;
        int length;
    };
    const Forgery forgeries[] = {
        {"another host for slot 0", 0, nettest::kOtherHost, 4},
        {"slot 1 from the host of slot 0", 1, "127.0.0.1", 4},
        {"a free slot", 2, "127.0.0.1", 4},
        {"beyond the slots", 8, "127.0.0.1", 4},
        {"a negative id", -1, "127.0.0.1", 4},
        {"a registration one byte long", 0, "127.0.0.1", 5},
    };
    for (const Forgery& f : forgeries) {
        Register(f.id, f.from, f.length);
        // A port of 0 means that no registration has counted. All slots are checked, so a forgery
        // cannot land in a different one unseen.
        for (const PeerSlot& slot : server.slots)
            EXPECT_EQ(slot.address.sin_port, 0) << f.what;
    }

    const int port0 = Register(0, "127.0.0.1");
    const int port1 = Register(1, nettest::kOtherHost);
    EXPECT_EQ(ntohs(server.slots[0].address.sin_port), port0);
    EXPECT_EQ(server.slots[0].address.sin_addr.s_addr, inet_addr("127.0.0.1"));
    EXPECT_EQ(ntohs(server.slots[1].address.sin_port), port1);
    EXPECT_EQ(server.slots[1].address.sin_addr.s_addr, inet_addr(nettest::kOtherHost));
}

TEST_F(ServerRoleTest, BytesFromAnInstallationAreReadAndIgnored)
{
    const SOCKET client = Join();
    ASSERT_EQ(ReadWelcome(client), 0);
    // If the server took this for a welcome, its own id would become 5.
    const BYTE welcomeLike[4] = {0xFF, 0xFF, 0x05, 0x00};
    send(client, reinterpret_cast<const char*>(welcomeLike), 4, 0);
    PumpFor(30);
    EXPECT_EQ(server.myId, -1);
    EXPECT_NE(server.slots[0].socket, 0u);
}
