#include <gtest/gtest.h>

#include "app/App.h"
#include "network/PeerLink.h"
#include "platform/faults.h"
#include "tests/support/NetworkFixture.h"

namespace {

class AppNetworkTest : public nettest::NetworkTest {
protected:
    // The App starts only with its assets.
    void SetUp() override
    {
        NetworkTest::SetUp();
        CopyDefaultAssets();
    }

    void Configure(const char* host, int port)
    {
        WriteFile("data/theStrings.ini", std::string("[IP]\r\n") + host + "\r\n[Port]\r\n" + std::to_string(port) + "\r\n");
    }

    nettest::StandInServer server;
};

} // namespace

TEST_F(AppNetworkTest, WithoutTheConfigurationFileThereIsNoLink)
{
    App app;
    ASSERT_TRUE(app.Init(nullptr, SW_SHOW));
    EXPECT_EQ(app.peerLink, nullptr);
}

TEST_F(AppNetworkTest, TheConfiguredServerGetsTheConnectionAndTheWindowForwardsItsMessages)
{
    ASSERT_TRUE(server.Open());
    Configure("127.0.0.1", server.port);
    App app;
    ASSERT_TRUE(app.Init(nullptr, SW_SHOW));
    ASSERT_NE(app.peerLink, nullptr);
    const SOCKET connection = server.AcceptOne();
    ASSERT_NE(connection, INVALID_SOCKET);
    // The last two bytes are 5, low byte first: the number the link must repeat in its datagram
    // and keep as myId.
    server.SendTcp(connection, {0xFF, 0xFF, 0x05, 0x00});
    std::vector<BYTE> registration;
    // The predicate stores what it receives, so the first datagram that is not empty ends the
    // pumping and is the one compared below.
    PumpUntil([&] { return !(registration = server.ReceiveDatagram(0)).empty(); });
    EXPECT_EQ(registration, (std::vector<BYTE>{0xFE, 0xFF, 0x05, 0x00}));
    EXPECT_EQ(app.peerLink->myId, 5);

    app.Shutdown();
    EXPECT_EQ(app.peerLink, nullptr);
    app.Shutdown();
}

TEST_F(AppNetworkTest, AnUnresolvableHostStillStartsTheProgram)
{
    Configure("no.such.host", 1000);
    platform::faults::Scoped unresolvable("net.Resolve");
    App app;
    ASSERT_TRUE(app.Init(nullptr, SW_SHOW));
    ASSERT_NE(app.peerLink, nullptr);
    EXPECT_EQ(app.peerLink->slots[0].socket, 0u);
}

TEST_F(AppNetworkTest, ASocketLayerThatCannotStartStopsTheStartUpWithAReason)
{
    Configure("127.0.0.1", 1000);
    App app;
    platform::faults::Scoped refuse("net.WSAStartup");
    EXPECT_FALSE(app.Init(nullptr, SW_SHOW));
    EXPECT_NE(app.StartupFailure().find("network"), std::string::npos) << app.StartupFailure();
}

// The look-up of the datagram side throws, after the connection was asked
// for: the program starts without a link, and nothing of the half-made one
// stays behind.
TEST_F(AppNetworkTest, AnExceptionInsideTheLinksStartLeavesNoHalfStartedLink)
{
    ASSERT_TRUE(server.Open());
    Configure("127.0.0.1", server.port);
    App app;
    {
        platform::faults::Scoped throws("net.ResolveThrows", 1, 1);
        ASSERT_TRUE(app.Init(nullptr, SW_SHOW));
    }
    EXPECT_EQ(app.peerLink, nullptr);
    const SOCKET connection = server.AcceptOne();
    if (connection != INVALID_SOCKET) {
        char byte;
        // The connection may not have got as far as the server; if it did, recv answers 0 once the
        // client's end is closed, and again when asked a second time.
        PumpUntil([&] { return recv(connection, &byte, 1, 0) == 0; });
        EXPECT_EQ(recv(connection, &byte, 1, 0), 0) << "the half-made connection is still open";
    }
}
