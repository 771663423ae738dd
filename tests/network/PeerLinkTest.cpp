#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

#include "network/PeerLink.h"
#include "platform/faults.h"
#include "tests/support/NetworkFixture.h"

using nettest::Picture;
using nettest::StandInServer;

namespace {

class PeerLinkTest : public nettest::NetworkTest {
protected:
    // Starts the link against the stand-in server and takes its connection.
    void Connect(const char* host = "127.0.0.1")
    {
        ASSERT_TRUE(server.Open());
        link = std::make_unique<PeerLink>();
        // The window has to know the link before Start, because the socket notifications that
        // Start asks for are sent to this window.
        window.link = link.get();
        ASSERT_TRUE(link->Start(window.hwnd, kRoleClient, host, server.port));
        connection = server.AcceptOne();
        ASSERT_NE(connection, INVALID_SOCKET);
    }

    void Welcome(std::int16_t id)
    {
        // The marker FF FF is followed by the id, low byte first: 3 goes out as FF FF 03 00 and -2
        // as FF FF FE FF.
        server.SendTcp(connection, {0xFF, 0xFF, static_cast<BYTE>(id & 0xFF), static_cast<BYTE>((id >> 8) & 0xFF)});
    }

    // Registers and answers the client's datagram endpoint.
    sockaddr_in Register(std::int16_t id)
    {
        Welcome(id);
        sockaddr_in source{};
        // The link's UDP port is learnt only from the source of its registration, so no picture
        // can be addressed before this datagram is in.
        const std::vector<BYTE> registration = ReceiveWhilePumping(&source);
        EXPECT_EQ(registration.size(), 4u);
        return source;
    }

    std::vector<BYTE> ReceiveWhilePumping(sockaddr_in* source = nullptr, int waitMs = 2000)
    {
        std::vector<BYTE> datagram;
        // The condition does the receiving itself, so the attempt that ends the wait also fills
        // the result. An empty result means that nothing came within waitMs.
        RunLinkUntil(*link, [&] { return !(datagram = server.ReceiveDatagram(0, source)).empty(); }, waitMs);
        return datagram;
    }

    // Compares kPictureBytes bytes, so the picture must be at least that long. The link's image is
    // null until Start has run.
    bool ImageEquals(const std::vector<BYTE>& picture) const
    {
        return std::memcmp(link->image.get(), picture.data(), kPictureBytes) == 0;
    }

    void TearDown() override
    {
        // The window lets go of the link before the link is destroyed, so a late socket message
        // finds no dangling pointer. The base fixture goes last.
        window.link = nullptr;
        link.reset();
        nettest::NetworkTest::TearDown();
    }

    StandInServer server;
    std::unique_ptr<PeerLink> link;
    // The server's end of the link's TCP connection, 0 until Connect has accepted it.
    SOCKET connection = 0;
};

} // namespace

TEST_F(PeerLinkTest, ConstructionIsEmpty)
{
    PeerLink fresh;
    EXPECT_EQ(fresh.window, nullptr);
    // An id of -1 means that no welcome was taken, and a socket of 0 marks a free slot. The other
    // tests rely on both.
    EXPECT_EQ(fresh.myId, -1);
    EXPECT_EQ(fresh.image, nullptr);
    EXPECT_EQ(fresh.imageReady, 0);
    for (const PeerSlot& slot : fresh.slots)
        EXPECT_EQ(slot.socket, 0u);
}

TEST_F(PeerLinkTest, StartConnectsSlotZeroAndPointsItsAddressAtTheServer)
{
    Connect();
    EXPECT_NE(link->slots[0].socket, 0u);
    EXPECT_NE(link->udp.socket, 0u);
    // A client keeps its TCP connection in slot 0. The separate tcp member holds the listening
    // socket of the server role and stays empty here.
    EXPECT_EQ(link->tcp.socket, 0u);
    EXPECT_EQ(link->slots[0].address.sin_family, AF_INET);
    EXPECT_EQ(ntohs(link->slots[0].address.sin_port), server.port);
    EXPECT_EQ(link->slots[0].address.sin_addr.s_addr, inet_addr("127.0.0.1"));
    for (int i = 0; i < kSlotCount; ++i)
        EXPECT_EQ(link->slots[i].id, i);
    for (int i = 1; i < kSlotCount; ++i)
        EXPECT_EQ(link->slots[i].socket, 0u);
}

TEST_F(PeerLinkTest, WelcomeSendsExactlyTheRegistrationAndASecondWelcomeRegistersAgain)
{
    Connect();
    Welcome(3);
    sockaddr_in source{};
    // The registration is FE FF and then the id, low byte first, so id 3 gives 03 00.
    EXPECT_EQ(ReceiveWhilePumping(&source), (std::vector<BYTE>{0xFE, 0xFF, 0x03, 0x00}));
    EXPECT_EQ(link->myId, 3);
    EXPECT_EQ(source.sin_addr.s_addr, inet_addr("127.0.0.1"));

    Welcome(-2);
    // As 16 bits, -2 is 0xFFFE, so its bytes FE FF happen to repeat the marker. The id must still
    // be kept as a signed number.
    EXPECT_EQ(ReceiveWhilePumping(), (std::vector<BYTE>{0xFE, 0xFF, 0xFE, 0xFF}));
    EXPECT_EQ(link->myId, -2);
}

TEST_F(PeerLinkTest, ReadsThatAreNoWholeWelcomeSendNothing)
{
    Connect();
    // The first two differ from a welcome in their first byte, and one of them is a registration
    // sent the wrong way round. The third ends after one byte of the marker.
    const std::vector<std::vector<BYTE>> notWelcomes = {{0xFE, 0xFF, 0x03, 0x00}, {0x00, 0xFF, 0x01, 0x00}, {0xFF}};
    for (const std::vector<BYTE>& bytes : notWelcomes) {
        server.SendTcp(connection, bytes);
        // Silence can only be shown by waiting the full 100 ms. Pumping between the sends also
        // gives each its own read, as TCP would otherwise be free to join them.
        EXPECT_TRUE(ReceiveWhilePumping(nullptr, 100).empty()) << "sent something for a read of " << bytes.size();
        EXPECT_EQ(link->myId, -1);
    }
}

TEST_F(PeerLinkTest, OnlyWholePicturesFromTheServersEndpointAreTaken)
{
    Connect();
    const sockaddr_in client = Register(0);

    struct Case {
        const char* what;
        std::size_t length;
        // Null sends from the server's own UDP socket; an address sends from a different socket
        // bound to that host.
        const char* source;
    };
    const Case refused[] = {
        {"one byte short", kPictureBytes - 1, nullptr},
        {"a short datagram", 100, nullptr},
        {"one byte long", kPictureBytes + 1, nullptr},
        {"from another host", kPictureBytes, nettest::kOtherHost},
        {"from another port of the server's host", kPictureBytes, "127.0.0.1"},
    };
    for (const Case& c : refused) {
        const std::vector<BYTE> bytes = Picture(9, c.length);
        if (c.source)
            nettest::SendDatagramFrom(c.source, bytes, client);
        else
            server.SendDatagram(bytes, client);
        // A refusal gives no sign, so the link gets a fixed time to read the datagram before the
        // check.
        PumpFor(30);
        EXPECT_EQ(link->imageReady, 0) << c.what;
    }

    const std::vector<BYTE> first = Picture(1), second = Picture(2);
    server.SendDatagram(first, client);
    ASSERT_TRUE(PumpUntil([&] { return link->imageReady != 0; }));
    EXPECT_TRUE(ImageEquals(first));
    server.SendDatagram(second, client);
    // imageReady is already set by the first picture, so the arrival of the second shows only in
    // the bytes.
    ASSERT_TRUE(PumpUntil([&] { return ImageEquals(second); }));

    // After the first, a refused datagram still leaves the picture alone.
    server.SendDatagram(Picture(3, 100), client);
    nettest::SendDatagramFrom(nettest::kOtherHost, Picture(4), client);
    nettest::SendDatagramFrom("127.0.0.1", Picture(6), client);
    PumpFor(30);
    EXPECT_TRUE(ImageEquals(second));
    EXPECT_EQ(link->imageReady, 1);
}

TEST_F(PeerLinkTest, ClosedConnectionFreesSlotZeroAndPicturesStillArrive)
{
    Connect();
    const sockaddr_in client = Register(1);
    // Closing the server's end makes the link free slot 0. Pictures come over the UDP socket,
    // which must outlive the TCP connection.
    closesocket(connection);
    ASSERT_TRUE(PumpUntil([&] { return link->slots[0].socket == 0; }));
    server.SendDatagram(Picture(5), client);
    ASSERT_TRUE(PumpUntil([&] { return link->imageReady != 0; }));
    EXPECT_TRUE(ImageEquals(Picture(5)));
}

TEST_F(PeerLinkTest, CloseForASocketNoSlotHoldsChangesNothing)
{
    Connect();
    const SOCKET held = link->slots[0].socket;
    const SOCKET stranger = held + 4;
    // The message goes straight to the handler with a socket number that differs from the one in
    // slot 0. It counts as handled, yet no slot may be freed.
    EXPECT_TRUE(link->OnMessage(window.hwnd, WM_PEER_TCP, stranger, FD_CLOSE));
    EXPECT_EQ(link->slots[0].socket, held);
    for (int i = 1; i < kSlotCount; ++i)
        EXPECT_EQ(link->slots[i].socket, 0u);
}

TEST_F(PeerLinkTest, UnresolvableHostLeavesTheLinkIdleAndStartSucceeds)
{
    // The injected fault makes even a numeric address fail to resolve. Start still succeeds and
    // allocates the image, but opens no sockets.
    platform::faults::Scoped unresolvable("net.Resolve");
    PeerLink idle;
    EXPECT_TRUE(idle.Start(window.hwnd, kRoleClient, "127.0.0.1", 1000));
    EXPECT_EQ(idle.slots[0].socket, 0u);
    EXPECT_EQ(idle.udp.socket, 0u);
    EXPECT_NE(idle.image, nullptr);
}

TEST_F(PeerLinkTest, RefusedConnectionLeavesTheLinkIdleAndIsReportedOnce)
{
    ASSERT_TRUE(server.Open());
    const int port = server.port;
    // Closing the listener again leaves a port number at which a connection is refused.
    closesocket(server.listener);
    server.listener = 0;
    PeerLink refused;
    window.link = &refused;
    ASSERT_TRUE(refused.Start(window.hwnd, kRoleClient, "127.0.0.1", port));
    ASSERT_TRUE(PumpUntil([&] { return CountEvents(WM_PEER_TCP, FD_CONNECT) == 1; }));
    // The extra 50 ms give a repeated FD_CONNECT or a following FD_CLOSE time to show up.
    PumpFor(50);
    EXPECT_EQ(CountEvents(WM_PEER_TCP, FD_CONNECT), 1);
    EXPECT_EQ(CountEvents(WM_PEER_TCP, FD_CLOSE), 0);
    EXPECT_EQ(refused.myId, -1);
    EXPECT_EQ(refused.imageReady, 0);
    // The local link dies before TearDown runs, so the window must drop its pointer here.
    window.link = nullptr;
}

TEST_F(PeerLinkTest, StartFailsOnlyWhenTheSocketLayerCannotStart)
{
    // Start cleans up between two start-ups of the socket layer, so a failing WSACleanup fails it
    // too.
    const char* steps[] = {"net.WSAStartup", "net.WSACleanup"};
    for (const char* step : steps) {
        PeerLink failing;
        platform::faults::Scoped refuse(step);
        EXPECT_FALSE(failing.Start(window.hwnd, kRoleClient, "127.0.0.1", 1000)) << step;
    }
    {
        // The second start-up, with the version the first one offered.
        PeerLink failing;
        // The 1 lets the first WSAStartup through, so that the fault hits the second.
        platform::faults::Scoped refuse("net.WSAStartup", WSASYSNOTREADY, 1);
        EXPECT_FALSE(failing.Start(window.hwnd, kRoleClient, "127.0.0.1", 1000));
    }
}

TEST_F(PeerLinkTest, ALinkThatNeverStartedTheSocketLayerLeavesItToItsOtherUsers)
{
    // This socket stands for another user of the socket layer. Each block below ends a link's life
    // in a different state: never started, refused, and started. Had one of them cleaned up more
    // often than it started up, the layer would be shut down and the final closesocket would fail.
    const SOCKET other = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_NE(other, INVALID_SOCKET);
    {
        PeerLink neverStarted;
    }
    {
        PeerLink refused;
        platform::faults::Scoped refuse("net.WSAStartup");
        EXPECT_FALSE(refused.Start(window.hwnd, kRoleClient, "127.0.0.1", 1000));
    }
    {
        PeerLink started;
        EXPECT_TRUE(started.Start(window.hwnd, kRoleClient, "127.0.0.1", 1000));
    }
    EXPECT_EQ(closesocket(other), 0) << "a link's teardown closed a socket it did not make";
}

TEST_F(PeerLinkTest, MessagesReachTheirHandlers)
{
    // Replaces the five handlers with one letter each, so the string shows which of them OnMessage
    // chose and how often.
    struct Recording : PeerLink {
        void OnAccept(HWND, SOCKET, LPARAM) override { calls += "A"; }
        void OnConnect(HWND, SOCKET, LPARAM) override { calls += "C"; }
        void OnClose(HWND, SOCKET, LPARAM) override { calls += "X"; }
        void OnTcpRead(HWND, SOCKET, LPARAM) override { calls += "R"; }
        void OnUdpRead(HWND, SOCKET, LPARAM) override { calls += "U"; }
        std::string calls;
    };
    struct Case {
        UINT message;
        LPARAM lParam;
        bool handled;
        const char* call;
    };
    // lParam carries the event in its low word and an error code in its high word. A refused
    // connect must therefore still reach OnConnect, and the choice has to rest on the low word
    // alone. The UDP message is handled for FD_READ but not for FD_WRITE or FD_CLOSE.
    const Case cases[] = {
        {WM_PEER_TCP, FD_READ, true, "R"},
        {WM_PEER_TCP, FD_ACCEPT, true, "A"},
        {WM_PEER_TCP, FD_CONNECT | (WSAECONNREFUSED << 16), true, "C"},
        {WM_PEER_TCP, FD_CLOSE, true, "X"},
        {WM_PEER_TCP, FD_WRITE, false, ""},
        {WM_PEER_UDP, FD_READ | (5 << 16), true, "U"},
        {WM_PEER_UDP, FD_WRITE, false, ""},
        {WM_PEER_UDP, FD_CLOSE, false, ""},
        {WM_USER + 102, FD_READ, false, ""},
        {WM_ACTIVATE, FD_READ, false, ""},
    };
    for (const Case& c : cases) {
        Recording recording;
        // The handlers are replaced, so 0x104 need not be a real socket.
        EXPECT_EQ(recording.OnMessage(window.hwnd, c.message, 0x104, c.lParam), c.handled) << c.message;
        EXPECT_EQ(recording.calls, c.call) << c.message << " " << c.lParam;
    }
}

TEST_F(PeerLinkTest, RandomBytesAndDatagramsNeverBreakTheLink)
{
    Connect();
    const sockaddr_in client = Register(2);
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(8);
    for (int round = 0; round < 200; ++round) {
        // TCP sends are 1 to 64 bytes long; datagrams are 0 to 1999 bytes long and so may be
        // empty.
        std::vector<BYTE> bytes(1 + random() % 64);
        for (BYTE& b : bytes)
            b = static_cast<BYTE>(random());
        server.SendTcp(connection, bytes);
        std::vector<BYTE> datagram(random() % 2000);
        for (BYTE& b : datagram)
            b = static_cast<BYTE>(random());
        server.SendDatagram(datagram, client);
        PumpFor(1);
    }
    PumpFor(50);
    // A datagram counts as a picture only at its exact length, so none of the random ones may have
    // set the flag.
    EXPECT_EQ(link->imageReady, 0);
    // Still registered and still taking pictures.
    server.SendDatagram(Picture(6), client);
    ASSERT_TRUE(PumpUntil([&] { return link->imageReady != 0; }));
    EXPECT_TRUE(ImageEquals(Picture(6)));
}

TEST_F(PeerLinkTest, AServerThatClosesAtOnceOrNeverAnswersLeavesTheLinkWaitingQuietly)
{
    Connect();
    closesocket(connection);
    ASSERT_TRUE(PumpUntil([&] { return link->slots[0].socket == 0; }));
    EXPECT_EQ(link->myId, -1);

    // Connected, and then nothing: the loop goes on, nothing is sent.
    StandInServer silent;
    ASSERT_TRUE(silent.Open());
    PeerLink waiting;
    window.link = &waiting;
    ASSERT_TRUE(waiting.Start(window.hwnd, kRoleClient, "127.0.0.1", silent.port));
    ASSERT_NE(silent.AcceptOne(), INVALID_SOCKET);
    const std::size_t before = window.received.size();
    PumpFor(100);
    // The margin of two leaves room for notifications still queued when the count was taken, such
    // as the one for the connect itself.
    EXPECT_LE(window.received.size(), before + 2) << "notifications keep coming from a silent server";
    EXPECT_EQ(waiting.myId, -1);
    EXPECT_NE(waiting.slots[0].socket, 0u);
    EXPECT_TRUE(silent.ReceiveDatagram(0).empty());
    // The waiting link is a local and dies before TearDown, so the window goes back to the member
    // link.
    window.link = link.get();
}
