// The link's changes in the operator's log, its port conversion, and the
// reconnection a venue can ask for, against a stand-in server on loopback.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "network/PeerLink.h"
#include "platform/faults.h"
#include "platform/log.h"
#include "platform/multimedia.h"
#include "tests/support/NetworkFixture.h"

using nettest::Occurrences;
using nettest::Picture;

namespace {

class PeerLinkReconnectTest : public nettest::NetworkTest {
protected:
    void TearDown() override
    {
        // The window lets go of the link before the link is destroyed, so no message can reach it
        // through a dangling pointer.
        window.link = nullptr;
        link.reset();
        // 0 means that the test never called Listen.
        if (listener != 0)
            closesocket(listener);
        nettest::NetworkTest::TearDown();
    }

    // A port with nobody listening (yet), and the stand-in's datagram socket on it.
    void RefusingServer()
    {
        // Opening the whole server first fixes the port number. Closing just its TCP listener then
        // makes connections to that port be refused, while registrations can still arrive on the
        // datagram socket.
        ASSERT_TRUE(server.Open());
        closesocket(server.listener);
        server.listener = 0;
    }

    void Listen()
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in local = nettest::Loopback("127.0.0.1", server.port);
        ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
        ASSERT_EQ(listen(listener, 4), 0);
    }

    void StartLink(bool reconnect)
    {
        link = std::make_unique<PeerLink>();
        // Both the option and the window's pointer are set before Start, since Start begins the
        // connection and its events arrive through the window.
        link->reconnect = reconnect;
        window.link = link.get();
        ASSERT_TRUE(link->Start(window.hwnd, kRoleClient, "127.0.0.1", server.port));
    }

    bool RunUntil(const std::function<bool()>& done, int waitMs = 2000) { return RunLinkUntil(*link, done, waitMs); }

    // The specified link against a stand-in that takes its connection, with
    // the log captured from the link's start.
    SOCKET ConnectedLinkLogged()
    {
        // The listener must be there before the link starts, because a link without reconnection
        // gives up after one refusal. The capture starts in between so that the first log line is
        // included; the caller has to end it with GetCapturedStderr.
        RefusingServer();
        Listen();
        testing::internal::CaptureStderr();
        StartLink(false);
        return AcceptWhileRunning();
    }

    SOCKET AcceptWhileRunning(int waitMs = 2000)
    {
        SOCKET accepted = INVALID_SOCKET;
        // The condition itself accepts, once per turn of the link's loop. On a timeout the last
        // result, INVALID_SOCKET, is returned, which some tests expect.
        RunUntil([&] { return (accepted = accept(listener, nullptr, nullptr)) != INVALID_SOCKET; }, waitMs);
        return accepted;
    }

    // Sends a welcome and waits for the registration that answers it. For id 3 the stream carries
    // FF FF 03 00 and the link replies with the datagram FE FF 03 00. Only the low byte of the id
    // is sent, so ids must stay within 0-255. The result is empty if nothing came in time; source,
    // if given, receives the address to which pictures can be sent.
    std::vector<BYTE> RegisterWhileRunning(SOCKET connection, std::int16_t id, sockaddr_in* source = nullptr)
    {
        server.SendTcp(connection, {0xFF, 0xFF, static_cast<BYTE>(id), 0x00});
        std::vector<BYTE> datagram;
        RunUntil([&] { return !(datagram = server.ReceiveDatagram(0, source)).empty(); });
        return datagram;
    }

    nettest::StandInServer server;
    SOCKET listener = 0;
    std::unique_ptr<PeerLink> link;
};

} // namespace

TEST_F(PeerLinkReconnectTest, TheLogTellsEachChangeOnceAndNothingThatRepeats)
{
    const SOCKET connection = ConnectedLinkLogged();
    ASSERT_NE(connection, INVALID_SOCKET);
    ASSERT_EQ(RegisterWhileRunning(connection, 3).size(), 4u);
    ASSERT_EQ(RegisterWhileRunning(connection, 3).size(), 4u) << "a repeated welcome registers again";
    ASSERT_EQ(RegisterWhileRunning(connection, 4).size(), 4u);
    closesocket(connection);
    // A slot whose socket is 0 has no connection, so this waits until the link has noticed the
    // close.
    RunUntil([&] { return link->slots[0].socket == 0; });
    // Leaves time for a stray or repeated line to appear before the capture ends.
    PumpFor(50);
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string endpoint = "127.0.0.1:" + std::to_string(server.port);
    EXPECT_EQ(Occurrences(log, "image link: connecting to " + endpoint), 1) << log;
    EXPECT_EQ(Occurrences(log, "registered as slot 3"), 1) << log;
    EXPECT_EQ(Occurrences(log, "registered as slot 4"), 1) << log;
    EXPECT_EQ(Occurrences(log, "warning: image link: connection to " + endpoint +
                                   " lost; not trying again without --reconnect\n"),
              1)
        << log;
    // Connecting, slot 3, slot 4 and the loss make four lines; the repeated welcome for slot 3 was
    // answered but not logged, and anything further would raise the count.
    EXPECT_EQ(Occurrences(log, "\n"), 4) << log;
}

TEST_F(PeerLinkReconnectTest, ARefusalIsLoggedOnceEvenWhileTheLinkKeepsTrying)
{
    RefusingServer();
    testing::internal::CaptureStderr();
    StartLink(true);
    int tries = 0;
    // The count is stored inside the condition, so tries holds the last value seen even if the
    // wait runs out.
    RunUntil([&] { return (tries = CountEvents(WM_PEER_TCP, FD_CONNECT)) >= 4; });
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_GE(tries, 4);
    EXPECT_EQ(Occurrences(log, "refused, trying again"), 1) << log;
}

// A quiet log keeps only what is wrong, and a refused link is.
TEST_F(PeerLinkReconnectTest, AQuietLogKeepsTheRefusal)
{
    RefusingServer();
    // The second argument makes the log quiet. The setting outlives the test, so it is set back
    // below before the checks.
    platform::log::Configure(true, true);
    testing::internal::CaptureStderr();
    StartLink(false);
    RunUntil([&] { return CountEvents(WM_PEER_TCP, FD_CONNECT) >= 1; });
    PumpFor(20);
    const std::string log = testing::internal::GetCapturedStderr();
    platform::log::Configure(true, false);
    // One line in all: the notice that the link is connecting is left out, the warning stays.
    EXPECT_EQ(Occurrences(log, "\n"), 1) << log;
    EXPECT_EQ(Occurrences(log, "quorin: warning: image link: connection to 127.0.0.1:" + std::to_string(server.port) +
                                   " refused; not trying again without --reconnect\n"),
              1)
        << log;
}

TEST_F(PeerLinkReconnectTest, APortOutOfRangeIsUsedAsSixteenBitsAndTheLogSaysSo)
{
    struct Case {
        int given;
        int used;
    };
    // The port is cut to its low sixteen bits: 99999 - 65536 = 34463, and -1 becomes 65535.
    for (const Case c : {Case{99999, 34463}, Case{-1, 65535}}) {
        PeerLink wrapped;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(wrapped.Start(window.hwnd, kRoleClient, "127.0.0.1", c.given));
        const std::string log = testing::internal::GetCapturedStderr();
        // The address is filled in by Start, so no messages need to be run; the port is stored in
        // network byte order.
        EXPECT_EQ(ntohs(wrapped.slots[0].address.sin_port), c.used);
        EXPECT_NE(log.find("port " + std::to_string(c.given) + " is out of range 0-65535, port " +
                           std::to_string(c.used) + " is used"),
                  std::string::npos)
            << log;
    }
}

TEST_F(PeerLinkReconnectTest, ALinkThatReconnectsFindsALateServerAndOneThatCameBackWithANewSlot)
{
    RefusingServer();
    StartLink(true);
    ASSERT_TRUE(RunUntil([&] { return CountEvents(WM_PEER_TCP, FD_CONNECT) >= 1; }));
    EXPECT_EQ(link->slots[0].socket, 0u) << "the refused connection is given up";

    // The server appears only after a refusal, so the connection accepted next must come from a
    // new try.
    Listen();
    SOCKET connection = AcceptWhileRunning();
    ASSERT_NE(connection, INVALID_SOCKET);
    sockaddr_in client{};
    EXPECT_EQ(RegisterWhileRunning(connection, 2, &client), (std::vector<BYTE>{0xFE, 0xFF, 0x02, 0x00}));
    // Pictures travel as datagrams to the address the registration came from, not over the TCP
    // connection.
    server.SendDatagram(Picture(1), client);
    ASSERT_TRUE(RunUntil([&] { return link->imageReady != 0; }));

    // The server goes away: no picture is started again until a new one comes.
    closesocket(connection);
    // With reconnection on, losing the server also withdraws the picture and the slot number, so
    // that nothing old is shown under a new registration.
    ASSERT_TRUE(RunUntil([&] { return link->imageReady == 0; }));
    EXPECT_EQ(link->myId, -1);
    connection = AcceptWhileRunning();
    ASSERT_NE(connection, INVALID_SOCKET);
    // The new server assigns a different slot, and the link must register with 5 rather than the
    // earlier 2. The client's address is taken afresh from this datagram.
    EXPECT_EQ(RegisterWhileRunning(connection, 5, &client), (std::vector<BYTE>{0xFE, 0xFF, 0x05, 0x00}));
    // A welcome alone does not bring the old picture back; a new one has to arrive.
    EXPECT_EQ(link->imageReady, 0);
    server.SendDatagram(Picture(2), client);
    ASSERT_TRUE(RunUntil([&] { return link->imageReady != 0; }));
    closesocket(connection);
}

TEST_F(PeerLinkReconnectTest, AServerThatSendsNoWelcomeIsLeftAfterFiveSecondsAndTriedAgain)
{
    RefusingServer();
    Listen();
    StartLink(true);
    const DWORD started = timeGetTime();
    const SOCKET silent = AcceptWhileRunning();
    ASSERT_NE(silent, INVALID_SOCKET);
    const SOCKET second = AcceptWhileRunning();
    ASSERT_NE(second, INVALID_SOCKET);
    EXPECT_GE(static_cast<DWORD>(timeGetTime() - started), 5000u + 1000u) << "five seconds' wait, then one";
    char byte;
    // recv returns 0 when the other side has closed the stream in order, and a negative value on
    // an error.
    EXPECT_EQ(recv(silent, &byte, 1, 0), 0) << "the silent connection was closed";
    closesocket(silent);
    closesocket(second);
}

TEST_F(PeerLinkReconnectTest, WithoutReconnectionNeitherALateServerNorOneThatCameBackIsTriedAgain)
{
    RefusingServer();
    StartLink(false);
    ASSERT_TRUE(RunUntil([&] { return CountEvents(WM_PEER_TCP, FD_CONNECT) >= 1; }));
    Listen();
    EXPECT_EQ(AcceptWhileRunning(300), INVALID_SOCKET);

    link.reset();
    window.link = nullptr;
    // The second half uses a fresh link with the listener already in place, so that the connection
    // succeeds and can then be lost.
    StartLink(false);
    SOCKET connection = AcceptWhileRunning();
    ASSERT_NE(connection, INVALID_SOCKET);
    sockaddr_in client{};
    ASSERT_EQ(RegisterWhileRunning(connection, 1, &client).size(), 4u);
    // The link needs a picture before the loss, or there would be nothing to keep.
    server.SendDatagram(Picture(3), client);
    ASSERT_TRUE(RunUntil([&] { return link->imageReady != 0; }));
    closesocket(connection);
    ASSERT_TRUE(RunUntil([&] { return link->slots[0].socket == 0; }));
    EXPECT_EQ(AcceptWhileRunning(300), INVALID_SOCKET);
    // The opposite of the reconnecting link, which sets imageReady back to 0 when its server goes
    // away.
    EXPECT_EQ(link->imageReady, 1) << "without --reconnect the link keeps its last picture";
}

TEST_F(PeerLinkReconnectTest, AHostThatDoesNotResolveIsLookedUpAgainOnEveryTry)
{
    RefusingServer();
    Listen();
    testing::internal::CaptureStderr();
    {
        // The lookup fails for as long as this object lives; the end of the block lifts the fault
        // while the same link goes on trying.
        platform::faults::Scoped unresolvable("net.Resolve");
        // Start still succeeds when the host cannot be looked up, as StartLink asserts; the
        // failure shows as an empty slot and a log line.
        StartLink(true);
        EXPECT_EQ(link->slots[0].socket, 0u);
        EXPECT_EQ(AcceptWhileRunning(200), INVALID_SOCKET);
    }
    // The address was not known at Start, so a connection now means that the link resolved the
    // host once more.
    const SOCKET connection = AcceptWhileRunning();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(connection, INVALID_SOCKET) << "the host was not looked up again";
    EXPECT_EQ(Occurrences(log, "cannot look up 127.0.0.1, trying again"), 1) << log;
    closesocket(connection);
}

TEST_F(PeerLinkReconnectTest, ANameTheResolverDoesNotKnowIsToldAsOneThatCannotBeLookedUp)
{
    testing::internal::CaptureStderr();
    {
        platform::faults::Scoped unknown("net.LookupName");
        link = std::make_unique<PeerLink>();
        window.link = link.get();
        ASSERT_TRUE(link->Start(window.hwnd, kRoleClient, "test", 1000));
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(link->slots[0].socket, 0u);
    EXPECT_EQ(Occurrences(log, "warning: image link: cannot look up test; not trying again without --reconnect\n"), 1)
        << log;
    // A failed lookup must not also be reported as a failed connection.
    EXPECT_EQ(Occurrences(log, "cannot connect"), 0) << log;
}

// Welcomes for slots 1, 2, 3, 1, ... as fast as the stream carries them:
// the link reads the stream at its own pace, the server hears about one
// registration a second, and the last welcome's slot is the one registered
// in the end; the log stays as short.
TEST_F(PeerLinkReconnectTest, AServerThatKeepsChangingTheSlotGetsOneRegistrationASecond)
{
    const SOCKET connection = ConnectedLinkLogged();
    ASSERT_NE(connection, INVALID_SOCKET);
    auto welcome = [](std::vector<BYTE>* bytes, int slot) {
        bytes->insert(bytes->end(), {0xFF, 0xFF, static_cast<BYTE>(slot), 0x00});
    };
    std::vector<BYTE> welcomes;
    // i % 3 + 1 gives 1, 2, 3, 1 and so on, so neighbouring welcomes always differ in slot. 300 of
    // them at four bytes make 1200 bytes, and ten rounds make 12000.
    for (int i = 0; i < 300; ++i)
        welcome(&welcomes, i % 3 + 1);
    const DWORD started = timeGetTime();
    std::vector<std::vector<BYTE>> registrations;
    auto hear = [&] {
        // Empties the datagram socket without waiting; an empty result means nothing is left. The
        // order is kept, so back() is the newest registration.
        for (std::vector<BYTE> datagram; !(datagram = server.ReceiveDatagram(0)).empty();)
            registrations.push_back(datagram);
    };
    for (int round = 0; round < 10; ++round) {
        server.SendTcp(connection, welcomes);
        // The condition is never true, so each round gives the link its 2 ms to read while the
        // stream keeps filling.
        RunUntil([&] { hear(); return false; }, 2);
    }
    // Eight bytes a read: a welcome of its own, after all the others.
    std::vector<BYTE> last;
    welcome(&last, 7);
    // Two welcomes of four bytes fill one read of eight.
    welcome(&last, 7);
    server.SendTcp(connection, last);
    const std::vector<BYTE> seventh = {0xFE, 0xFF, 0x07, 0x00};
    // Slot 7 occurs only at the very end of the stream, so its registration shows that the link
    // has worked through all the welcomes before it.
    ASSERT_TRUE(RunUntil([&] { hear(); return !registrations.empty() && registrations.back() == seventh; }, 10000));
    const std::string log = testing::internal::GetCapturedStderr();
    const DWORD seconds = static_cast<DWORD>(timeGetTime() - started) / 1000;

    // seconds is rounded down, and the first registration may come at once: 3.4 seconds give 3,
    // and registrations at 0, 1, 2 and 3 seconds make the allowed 4.
    EXPECT_LE(registrations.size(), seconds + 1) << "over " << seconds << " s";
    // The same rounding applies to reads, with each second begun allowing one full quota.
    EXPECT_LE(CountEvents(WM_PEER_TCP, FD_READ), static_cast<int>(seconds + 1) * PeerLink::kStreamReadsPerSecond);
    // The log may have fewer lines than there were registrations, but not more.
    EXPECT_LE(Occurrences(log, "registered as slot"), static_cast<int>(registrations.size())) << log;
    closesocket(connection);
}
