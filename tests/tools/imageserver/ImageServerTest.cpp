/*
 * Tests an ImageServer together with PeerLink clients in one process, over loopback sockets, and
 * its PictureSource alone. StartServer brings the server up on a free port, Join begins a client's
 * connection, and Run then works both sides' messages and the server's timer until a condition
 * holds; nothing moves between calls to it. A test points window.link at its client before
 * running, and Receive notes the pictures that client gets by their first byte. Solid PNG files
 * with different reds make that byte name the file. The log is checked by capturing stderr and
 * counting phrases in it.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <thread>

#include "network/PeerLink.h"
#include "platform/log.h"
#include "platform/multimedia.h"
#include "platform/core/clock.h"
#include "platform/log/LineBursts.h"
#include "platform/net/internal.h"
#include "tests/support/JpegWriter.h"
#include "tests/support/NetworkFixture.h"
#include "tools/imageserver/ImageServer.h"
#include "tools/imageserver/PictureReader.h"

using nettest::Occurrences;

namespace {

// Both are short to keep the tests quick. The log prints the second in seconds, so 300 appears as
// the "0.3 s" that the timeout test looks for.
constexpr DWORD kInterval = 20;
constexpr DWORD kRegistrationTimeout = 300;

class ImageServerTest : public nettest::NetworkTest {
protected:
    // The folder's files go out as soon as they are written, unless the
    // test is about files still being written.
    void StartServer(const std::string& folder = "", std::uint32_t settleMs = 0)
    {
        {
            // The probe is there only to find a port. The inner block destroys it before Init is
            // given the same port, which it would otherwise still hold.
            nettest::StandInServer probe;
            ASSERT_TRUE(probe.Open());
            port = probe.port;
        }
        ServerSettings settings;
        settings.intervalMs = kInterval;
        settings.registrationTimeoutMs = kRegistrationTimeout;
        server = std::make_unique<ImageServer>(PictureSource(folder, settleMs), settings);
        std::string error;
        ASSERT_TRUE(server->Init(port, &error)) << error;
    }

    // Start only begins the connection. The registration comes about while Run works the messages,
    // so callers wait for RegisteredCount or a first picture before relying on it.
    std::unique_ptr<PeerLink> Join(const char* host = "127.0.0.1")
    {
        auto link = std::make_unique<PeerLink>();
        EXPECT_TRUE(link->Start(window.hwnd, kRoleClient, host, port));
        return link;
    }

    // A connection that never registers: a bare stream socket.
    SOCKET ConnectSilently()
    {
        const SOCKET connection = socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in to = nettest::Loopback("127.0.0.1", port);
        connect(connection, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        return connection;
    }

    // Counts connections whether or not they have registered, a socket of 0 marking a free slot.
    // The server's RegisteredCount leaves the unregistered ones out, and several tests depend on
    // that difference.
    int TakenSlots() const
    {
        int taken = 0;
        for (const PeerSlot& slot : server->Peer().slots)
            taken += slot.socket != 0 ? 1 : 0;
        return taken;
    }

    // Runs the server's and the installations' messages and the server's
    // timer, as the two programs' loops would.
    bool Run(const std::function<bool()>& done, int waitMs = 3000)
    {
        // Each look ticks the server before it asks `done`, so the condition sees the state after
        // that tick. A `done` that always answers false turns Run into a plain wait of `waitMs`
        // with the server still working.
        return PumpUntil(
            [&] {
                server->Tick();
                return done();
            },
            waitMs);
    }

    // Every picture the link receives from now on, by its first byte (the
    // red of its top left pixel), until `count` have come.
    std::vector<int> Receive(PeerLink& link, std::size_t count, const std::function<void(std::size_t)>& onEach = {})
    {
        std::vector<int> seen;
        // A picture that came before the call is dropped, so only later ones count.
        link.imageReady = 0;
        Run(
            [&] {
                // Clearing imageReady after each picture is what lets the next one be noticed.
                // onEach gets the number received so far, the present one included, which is also
                // the index the next picture will have in `seen`. When the 5 s run out the result
                // is shorter than `count`, so callers check its size or contents.
                if (link.imageReady) {
                    seen.push_back(link.image[0]);
                    link.imageReady = 0;
                    if (onEach)
                        onEach(seen.size());
                }
                return seen.size() >= count;
            },
            5000);
        return seen;
    }

    void TearDown() override
    {
        // The test's PeerLink was a local of its body and is already destroyed here, so the window
        // has to let go of it before anything else is taken down. The server goes next, while the
        // network fixture it runs on still stands.
        window.link = nullptr;
        server.reset();
        nettest::NetworkTest::TearDown();
    }

    int port = 0;
    std::unique_ptr<ImageServer> server;
};

// Compares kPictureBytes bytes, so `picture` must hold at least that many. imageReady is only
// read, not cleared: calling this again and again can wait for a later picture to overwrite an
// earlier one.
bool Holds(const PeerLink& link, const std::vector<std::uint8_t>& picture)
{
    return link.imageReady && std::memcmp(link.image.get(), picture.data(), kPictureBytes) == 0;
}

void WriteSolidPng(const std::filesystem::path& path, std::uint8_t red)
{
    // The bytes start at 0 and only bytes 0, 3, 6 and so on are set, which leaves green and blue
    // at 0. PNG loses nothing, so a file written with red 30 shows up in Receive as 30.
    std::vector<std::uint8_t> pixels(32 * 32 * 3);
    for (std::size_t i = 0; i < pixels.size(); i += 3)
        pixels[i] = red;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = 32;
    png.height = 32;
    png.format = PNG_FORMAT_RGB;
    ASSERT_TRUE(png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), 0, nullptr));
}

// Moves the file's modification time back, which sets its place in the newest-first order without
// waiting between writes.
void Age(const std::filesystem::path& path, int hours)
{
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(hours));
}

// Prepares the next picture, waiting (bounded) for its decode.
bool PrepareWaiting(PictureSource& source, imageserver::ServerLog& log)
{
    // The decode runs on another thread, so Prepare is asked up to 2000 times, 1 ms apart. Any
    // state but Decoding ends the wait, and only Ready counts as success.
    for (int look = 0; look < 2000; ++look) {
        const PictureSource::State state = source.Prepare(log);
        if (state != PictureSource::State::Decoding)
            return state == PictureSource::State::Ready;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

::testing::AssertionResult NoRepeats(const std::vector<int>& seen)
{
    // Compares each picture with the one before it: 30, 20, 30 passes, while 30, 30 fails at index
    // 1. A list of none or one passes, so callers also check that enough pictures came.
    for (std::size_t i = 1; i < seen.size(); ++i)
        if (seen[i] == seen[i - 1])
            return ::testing::AssertionFailure() << "picture " << seen[i] << " twice in a row at " << i;
    return ::testing::AssertionSuccess();
}

} // namespace

// Without a folder the server sends its generated pictures in order, number 0 and then number 1.
// The second wait needs no reset of imageReady, because it ends only when the bytes in the image
// have become those of the second picture.
TEST_F(ImageServerTest, ARegisteredInstallationReceivesTheGeneratedPictures)
{
    StartServer();
    auto link = Join();
    window.link = link.get();
    ASSERT_TRUE(Run([&] { return server->RegisteredCount() == 1; }));
    EXPECT_EQ(link->myId, 0);
    ASSERT_TRUE(Run([&] { return link->imageReady != 0; }));
    const std::vector<std::uint8_t> first = PictureSource::Generated(0);
    const std::vector<std::uint8_t> second = PictureSource::Generated(1);
    EXPECT_TRUE(Holds(*link, first));
    ASSERT_TRUE(Run([&] { return Holds(*link, second); }));
}

TEST_F(ImageServerTest, PicturesComeFromTheAddressTheInstallationConnectedTo)
{
    StartServer();
    auto link = Join(nettest::kOtherHost);
    window.link = link.get();
    ASSERT_TRUE(Run([&] { return link->imageReady != 0; }));
    // On the client's side slot 0 stands for the server, and its address must still be the one the
    // client joined by once a picture has come.
    EXPECT_EQ(link->slots[0].address.sin_addr.s_addr, inet_addr(nettest::kOtherHost));
}

TEST_F(ImageServerTest, AClosedConnectionStopsItsPictures)
{
    StartServer();
    auto link = Join();
    window.link = link.get();
    ASSERT_TRUE(Run([&] { return link->imageReady != 0; }));
    // Only the stream is shut down. The link object lives on and could still take in a picture,
    // which is what makes the silence afterwards worth checking.
    shutdown(link->slots[0].socket, SD_BOTH);
    ASSERT_TRUE(Run([&] { return server->RegisteredCount() == 0; }));
    // imageReady stays set from the earlier picture, so Holds goes on to compare the bytes. Any
    // picture that is not all zero, arriving within the five intervals (100 ms), would overwrite
    // the zeros and fail the check.
    std::memset(link->image.get(), 0, kPictureBytes);
    Run([] { return false; }, 5 * static_cast<int>(kInterval));
    EXPECT_TRUE(Holds(*link, std::vector<std::uint8_t>(kPictureBytes, 0))) << "a picture after the connection closed";
}

TEST_F(ImageServerTest, FolderPicturesGoInTurnNewestFirstAndAnAddedOrReplacedFileGoesNext)
{
    const std::filesystem::path folder = std::filesystem::path(ScratchDirectory()) / "pictures";
    std::filesystem::create_directories(folder);
    WriteSolidPng(folder / "old.png", 10);
    WriteSolidPng(folder / "middle.png", 20);
    WriteSolidPng(folder / "new.png", 30);
    // Three, two and one hours old, the files go out newest first as 30, 20, 10, and the fourth
    // picture, 30 again, shows the round starting over.
    Age(folder / "old.png", 3);
    Age(folder / "middle.png", 2);
    Age(folder / "new.png", 1);
    StartServer(folder.string());
    auto link = Join();
    window.link = link.get();
    ASSERT_TRUE(Run([&] { return server->RegisteredCount() == 1; }));

    std::size_t addedAt = 0, replacedAt = 0;
    const std::vector<int> seen = Receive(*link, 16, [&](std::size_t received) {
        if (received == 4) {
            // An old time stamp does not hide a file that was not there before.
            WriteSolidPng(folder / "added.png", 40);
            Age(folder / "added.png", 5);
            addedAt = received;
        } else if (received == 9) {
            WriteSolidPng(folder / "old.png", 50);
            replacedAt = received;
        }
    });
    ASSERT_EQ(seen.size(), 16u);
    EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + 4), (std::vector<int>{30, 20, 10, 30}));
    auto position = [&](int red) { return std::find(seen.begin(), seen.end(), red) - seen.begin(); };
    const std::size_t added = position(40), replaced = position(50);
    // addedAt is 4, the index of the picture after the fourth, so 40 should stand at index 4.
    // Index 5 is accepted too, as one picture may already have been on its way when the file was
    // written.
    EXPECT_TRUE(added == addedAt || added == addedAt + 1) << "the added file went out " << added << "th";
    EXPECT_TRUE(replaced == replacedAt || replaced == replacedAt + 1) << "the replaced file went out " << replaced << "th";
    EXPECT_TRUE(NoRepeats(seen));
    // The turn goes on after each: every other picture within the next round.
    for (std::size_t after : {added, replaced}) {
        // Takes up to four pictures after the new one, cut off at the end of the list: for `after`
        // = 4 these are indices 5 to 8. Reds 20 and 30 are looked for because their files stay
        // unchanged throughout, while 10 gives way to 50.
        const std::vector<int> next(seen.begin() + after + 1, seen.begin() + std::min(seen.size(), after + 5));
        for (int red : {20, 30})
            EXPECT_NE(std::find(next.begin(), next.end(), red), next.end()) << red << " after " << seen[after];
    }
    EXPECT_EQ(std::count(seen.begin() + replaced, seen.end(), 10), 0) << "the replaced picture still went out";
}

TEST_F(ImageServerTest, OnePictureGoesOutAgainAndAgainButTwoNeverRepeat)
{
    const std::filesystem::path folder = std::filesystem::path(ScratchDirectory()) / "pictures";
    std::filesystem::create_directories(folder);
    WriteSolidPng(folder / "only.png", 60);
    StartServer(folder.string());
    auto link = Join();
    window.link = link.get();
    EXPECT_EQ(Receive(*link, 3), (std::vector<int>{60, 60, 60}));
    // The second file is as old as the first: the name decides the order.
    WriteSolidPng(folder / "second.png", 70);
    // With equal time stamps the order cannot rest on age, so this also covers the tie. Once there
    // are two files, the repeats that were right for a single one no longer are.
    std::filesystem::last_write_time(folder / "second.png", std::filesystem::last_write_time(folder / "only.png"));
    const std::vector<int> seen = Receive(*link, 8);
    EXPECT_TRUE(NoRepeats(seen));
    EXPECT_NE(std::find(seen.begin(), seen.end(), 70), seen.end());
}

TEST_F(ImageServerTest, FilesThatCannotBeReadAreNamedOnceWhileTheOthersKeepComing)
{
    const std::filesystem::path folder = std::filesystem::path(ScratchDirectory()) / "mixed";
    std::filesystem::create_directories(folder);
    WriteSolidPng(folder / "good.png", 40);
    WriteSolidPng(folder / "better.png", 80);
    std::ofstream(folder / "broken.png") << "not a png";
    // A bare bitmap header claiming 20000 x 20000 pixels.
    std::string header(54, '\0');
    // Each pair is an offset and a little-endian 32-bit value. The order matters: the first write
    // puts 'B' and 'M' at bytes 0 and 1 but also fills 2 and 3, which the file size then
    // overwrites. The last value packs two 16-bit fields, 1 plane and 24 bits per pixel. At 3
    // bytes a pixel the claimed picture would need 1.2 GB, from a file of 54 bytes.
    const std::uint32_t fields[][2] = {{0, 'B' | ('M' << 8)}, {2, 54}, {10, 54}, {14, 40}, {18, 20000},
                                       {22, 20000}, {26, 1 | (24 << 16)}};
    for (const auto& [offset, value] : fields)
        std::memcpy(&header[offset], &value, 4);
    std::ofstream(folder / "huge.bmp", std::ios::binary) << header;
    std::ofstream(folder / "notes.txt") << "not a picture";
    // Opening a FIFO that has no writer normally blocks, so a reader that went by the extension
    // alone could hang here. The directory named like a JPEG checks the same rule without the
    // blocking.
    ASSERT_EQ(mkfifo((folder / "fifo.png").c_str(), 0600), 0);
    std::filesystem::create_directory(folder / "folder.jpg");
    testing::internal::CaptureStderr();
    StartServer(folder.string());
    auto link = Join();
    window.link = link.get();
    // Six pictures from two good files are three rounds of the folder, so a bad file reported on
    // each round would be counted more than once below.
    const std::vector<int> seen = Receive(*link, 6);
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(NoRepeats(seen));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 40) + std::count(seen.begin(), seen.end(), 80), 6);
    EXPECT_EQ(Occurrences(written, "skipping broken.png"), 1) << written;
    EXPECT_EQ(Occurrences(written, "skipping huge.bmp: bitmap of 20000 x 20000 pixels"), 1) << written;
    EXPECT_EQ(Occurrences(written, "notes.txt"), 0) << written;
    EXPECT_EQ(Occurrences(written, "skipping fifo.png: not a regular file"), 1) << written;
    EXPECT_EQ(Occurrences(written, "skipping folder.jpg: not a regular file"), 1) << written;
}

TEST_F(ImageServerTest, AFolderOfManyPicturesGoesRoundWithABoundedCache)
{
    const std::filesystem::path folder = std::filesystem::path(ScratchDirectory()) / "many";
    std::filesystem::create_directories(folder);
    // Sixteen more files than the cache holds force pictures out of it, and the second round has
    // to decode those again. The reds are 8-bit and wrap at 256, so the final count can only be
    // reached while there are at most 256 files.
    const int files = static_cast<int>(PictureSource::kCachedPictures) + 16;
    for (int i = 0; i < files; ++i)
        WriteSolidPng(folder / ("p" + std::to_string(i) + ".png"), static_cast<std::uint8_t>(i));
    PictureSource source(folder.string(), 0);
    imageserver::ServerLog log;
    std::set<int> seen;
    // One turn is Prepare until Ready, then Picture, then Sent, which passes the turn to the next
    // file. Two full rounds are run and the cache limit is checked after each turn.
    for (int turn = 0; turn < 2 * files; ++turn) {
        ASSERT_TRUE(PrepareWaiting(source, log));
        seen.insert(source.Picture()[0]);
        source.Sent();
        EXPECT_LE(source.CachedPictures(), PictureSource::kCachedPictures);
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(files));
}

TEST_F(ImageServerTest, AnEmptyFolderSendsNothingUntilAPictureArrives)
{
    const std::filesystem::path folder = std::filesystem::path(ScratchDirectory()) / "empty";
    std::filesystem::create_directories(folder);
    testing::internal::CaptureStderr();
    StartServer(folder.string());
    auto link = Join();
    window.link = link.get();
    ASSERT_TRUE(Run([&] { return server->RegisteredCount() == 1; }));
    // Ten intervals pass with nothing to send. The log line about the empty folder must still
    // appear once, not once per interval.
    Run([] { return false; }, 10 * static_cast<int>(kInterval));
    EXPECT_FALSE(link->imageReady);
    WriteSolidPng(folder / "first.png", 90);
    EXPECT_EQ(Receive(*link, 1), (std::vector<int>{90}));
    EXPECT_EQ(Occurrences(testing::internal::GetCapturedStderr(), "no readable image in the folder yet"), 1);
}

TEST_F(ImageServerTest, ConnectionsThatNeverRegisterAreClosedInTime)
{
    StartServer();
    testing::internal::CaptureStderr();
    std::vector<SOCKET> silent;
    for (int i = 0; i < 3; ++i)
        silent.push_back(ConnectSilently());
    ASSERT_TRUE(Run([&] { return TakenSlots() == 3; }));
    // The time is read only after all three are seen in their slots, when part of their 300 ms has
    // already gone. The check below therefore allows 50 ms and asks for at least 250. The client
    // ends stay open until after it, so the closing is the server's own.
    const DWORD taken = timeGetTime();
    ASSERT_TRUE(Run([&] { return TakenSlots() == 0; }));
    EXPECT_GE(timeGetTime() - taken, kRegistrationTimeout - 50) << "closed before their time was up";
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Occurrences(written, "did not register within 0.3 s; connection closed"), 3) << written;
    for (SOCKET s : silent)
        closesocket(s);
}

// A scanner that holds every slot with connections that never register
// must not lock a real installation out: the longest-waiting one makes room.
TEST_F(ImageServerTest, AnInstallationFindingEverySlotHeldByUnregisteredConnectionsTakesTheOldest)
{
    StartServer();
    testing::internal::CaptureStderr();
    std::vector<SOCKET> silent;
    for (int i = 0; i < kSlotCount; ++i) {
        silent.push_back(ConnectSilently());
        // Waiting for each connection to take its slot makes connection 0 the holder of slot 0,
        // and the short pump after it sets their arrival times apart. Without both, which one has
        // waited longest would not be certain.
        ASSERT_TRUE(Run([&] { return TakenSlots() == i + 1; }));
        PumpFor(2);
    }
    auto real = Join();
    window.link = real.get();
    ASSERT_TRUE(Run([&] { return real->imageReady != 0; }, 1000)) << "the installation got no picture";
    EXPECT_EQ(real->myId, 0) << "not the slot of the longest-waiting connection";
    // Still full: the installation has slot 0 and the other silent connections keep theirs, so
    // just one was closed to make room.
    EXPECT_EQ(TakenSlots(), kSlotCount);
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Occurrences(written, "closed installation 0 from 127.0.0.1: it had not registered after"), 1) << written;
    for (SOCKET s : silent)
        closesocket(s);
}

TEST_F(ImageServerTest, OnlyEightRegisteredInstallationsTurnANinthAway)
{
    StartServer();
    testing::internal::CaptureStderr();
    std::vector<std::unique_ptr<PeerLink>> links;
    for (int i = 0; i < kSlotCount; ++i) {
        links.push_back(Join());
        // The window serves one link at a time, so it is pointed at the one now registering. The
        // earlier links keep their registrations without it, as the growing count shows.
        window.link = links.back().get();
        ASSERT_TRUE(Run([&] { return server->RegisteredCount() == i + 1; })) << "installation " << i;
    }
    window.link = nullptr;
    // Registered installations do not give way as silent connections do, so the newcomer is
    // refused and counted as such.
    const SOCKET ninth = ConnectSilently();
    Run([] { return false; }, 200);
    EXPECT_EQ(server->RegisteredCount(), kSlotCount);
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Occurrences(written, "turned away a connection from 127.0.0.1: all 8 slots are taken"), 1) << written;
    EXPECT_EQ(server->Stats().connectionsRefused, 1);
    closesocket(ninth);
}

TEST_F(ImageServerTest, ARegisteredInstallationKeepsItsSlotAndEveryConnectionIsKeptAlive)
{
    StartServer();
    auto link = Join();
    window.link = link.get();
    ASSERT_TRUE(Run([&] { return server->RegisteredCount() == 1; }));
    // Three times the registration timeout, 900 ms, shows that the limit no longer applies once an
    // installation has registered.
    Run([] { return false; }, 3 * static_cast<int>(kRegistrationTimeout));
    EXPECT_EQ(server->RegisteredCount(), 1);

    platform::net::KeepAlive keepAlive;
    // Reads the options back from the socket itself. StartServer leaves the keep-alive settings
    // alone, so a default ServerSettings holds the values to expect. A vanished peer is noticed
    // after the idle time plus one interval per probe, and that sum is what must stay within 60 s.
    ASSERT_EQ(platform::net::GetKeepAlive(server->Peer().slots[0].socket, &keepAlive), 0);
    const ServerSettings defaults;
    EXPECT_TRUE(keepAlive.on);
    EXPECT_EQ(keepAlive.idleSeconds, defaults.keepAliveIdleSeconds);
    EXPECT_EQ(keepAlive.intervalSeconds, defaults.keepAliveIntervalSeconds);
    EXPECT_EQ(keepAlive.count, defaults.keepAliveProbes);
    EXPECT_LE(defaults.keepAliveIdleSeconds + defaults.keepAliveIntervalSeconds * defaults.keepAliveProbes, 60)
        << "a vanished installation holds its slot for over a minute";
}

TEST_F(ImageServerTest, AThousandConnectionsComingAndGoingWriteAShortLog)
{
    StartServer();
    testing::internal::CaptureStderr();
    // 125 batches of 8 make the thousand. Each batch waits until the slots are full and then empty
    // again, so no connection is turned away or pushes another out, and the log holds only comings
    // and goings.
    for (int batch = 0; batch < 125; ++batch) {
        std::vector<SOCKET> connections;
        for (int i = 0; i < kSlotCount; ++i)
            connections.push_back(ConnectSilently());
        ASSERT_TRUE(Run([&] { return TakenSlots() == kSlotCount; })) << "batch " << batch;
        for (SOCKET s : connections)
            closesocket(s);
        ASSERT_TRUE(Run([&] { return TakenSlots() == 0; })) << "batch " << batch;
    }
    // Runs on for more than a second, so that the summary of the last burst is written before the
    // log is read.
    Run([] { return false; }, 1100);
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_LT(Occurrences(written, "\n"), 100) << written;
    EXPECT_GE(Occurrences(written, "connected from 127.0.0.1"), 3) << written;
    EXPECT_GE(Occurrences(written, "more connection lines in the last second left out"), 1) << written;
    EXPECT_GE(Occurrences(written, "more departure lines in the last second left out"), 1) << written;
}

TEST_F(ImageServerTest, AfterTheSocketHandlesWrapTheServersOwnSocketsKeepWorking)
{
    // The server's sockets among the first handles, where the counter comes back to.
    platform::net::SetNextHandle(0x100);
    StartServer();
    const SOCKET listener = server->Peer().tcp.socket, datagrams = server->Peer().udp.socket;
    ASSERT_LT(listener, 0x110u);
    // A few handles are left below INVALID_SOCKET, so twenty new sockets carry the counter past
    // the end and back to the low handles where the server's own sockets are. It must step over
    // those and over INVALID_SOCKET itself.
    platform::net::SetNextHandle(INVALID_SOCKET - 5);
    std::vector<SOCKET> handles;
    for (int i = 0; i < 20; ++i) {
        const SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
        handles.push_back(s);
        closesocket(s);
    }
    EXPECT_LT(handles.back(), handles.front()) << "the counter did not wrap";
    for (SOCKET s : handles) {
        EXPECT_NE(s, listener);
        EXPECT_NE(s, datagrams);
        EXPECT_NE(s, INVALID_SOCKET);
    }
    auto link = Join();
    window.link = link.get();
    ASSERT_TRUE(Run([&] { return link->imageReady != 0; })) << "no picture after the wrap";
}

// An installation sends nothing on its stream: up to a registration's four
// bytes are let be, a connection that sends more is closed.
TEST_F(ImageServerTest, AConnectionThatSendsMoreThanARegistrationIsClosedAndLogged)
{
    struct Case {
        std::vector<std::vector<BYTE>> sends;
        bool kept;
    };
    // The limit is on the connection's total, not on one send. Four bytes are kept and five close
    // the connection, whether they come at once or as 3 and then 2. The last case sends far more
    // than the limit in one go.
    const Case cases[] = {
        {{{0xFE, 0xFF, 0, 0}}, true},
        {{{1, 2, 3, 4, 5}}, false},
        {{{1, 2, 3}, {4, 5}}, false},
        {{std::vector<BYTE>(256 * 1024, 7)}, false},
    };
    StartServer();
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        auto link = Join();
        window.link = link.get();
        ASSERT_TRUE(Run([&] { return server->RegisteredCount() == 1; }));
        for (const std::vector<BYTE>& bytes : c.sends) {
            send(link->slots[0].socket, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
                 0);
            // Lets the server read this piece before the next is sent; otherwise 3 and 2 bytes
            // could reach it as a single 5.
            PumpFor(20);
        }
        // Ends early when the connection is closed. In the case that is kept it runs the full 300
        // ms, giving a late closing time to show.
        Run([&] { return server->RegisteredCount() == 0; }, 300);
        const std::string written = testing::internal::GetCapturedStderr();
        EXPECT_EQ(server->RegisteredCount(), c.kept ? 1 : 0) << c.sends.front().size() << " bytes first";
        EXPECT_EQ(Occurrences(written, "it sent more than 4 bytes on its connection"), c.kept ? 0 : 1) << written;
        window.link = nullptr;
        link.reset();
        // The next case expects a count of 1 from its own link, so this one's slot has to be free
        // first.
        ASSERT_TRUE(Run([&] { return TakenSlots() == 0; }));
    }
}

// Registrations that would point an installation's pictures elsewhere: a
// second endpoint on its host, another host, a slot nobody holds.
TEST_F(ImageServerTest, OnlyTheFirstRegistrationFromTheConnectionsHostSetsTheEndpoint)
{
    StartServer();
    auto link = Join();
    window.link = link.get();
    ASSERT_TRUE(Run([&] { return server->RegisteredCount() == 1; }));
    // The port the first registration set. It is only compared with itself later, so its network
    // byte order does not matter.
    const std::uint16_t endpoint = server->Peer().slots[0].address.sin_port;
    testing::internal::CaptureStderr();
    const sockaddr_in to = nettest::Loopback("127.0.0.1", port);
    const std::pair<const char*, std::vector<BYTE>> forged[] = {
        {"127.0.0.1", {0xFE, 0xFF, 0, 0}},
        {nettest::kOtherHost, {0xFE, 0xFF, 0, 0}},
        {"127.0.0.1", {0xFE, 0xFF, 5, 0}},
        {"127.0.0.1", {0xFE, 0xFF, 0xFF, 0xFF}},
    };
    for (int round = 0; round < 20; ++round)
        for (const auto& [from, bytes] : forged)
            nettest::SendDatagramFrom(from, bytes, to);
    // Twenty rounds of four forged registrations make 80, and each has to be counted as ignored
    // before the endpoint is checked; a check made earlier could pass simply because some had not
    // arrived.
    ASSERT_TRUE(Run([&] { return server->Peer().IgnoredRegistrations() == 80; })) << server->Peer().IgnoredRegistrations();
    EXPECT_EQ(server->Peer().slots[0].address.sin_port, endpoint);
    EXPECT_EQ(Receive(*link, 3).size(), 3u) << "the installation lost its pictures";
    // The second of the burst over, its summary is written.
    platform::clock::Advance(platform::log::LineBursts::kWindowMs);
    Run([] { return false; }, 20);
    const std::string written = testing::internal::GetCapturedStderr();
    // Twenty registrations of this kind were sent, yet one line is expected, with the summary
    // standing for those left out.
    EXPECT_EQ(Occurrences(written, "ignored a registration for installation 0 from 127.0.0.1:"), 1) << written;
    EXPECT_GE(Occurrences(written, "more ignored registration lines in the last second left out"), 1) << written;
    EXPECT_LT(Occurrences(written, "\n"), 20) << written;
}

TEST_F(ImageServerTest, APictureCutShortAndOneStillBeingWrittenAreNotSent)
{
    const std::filesystem::path folder = std::filesystem::path(ScratchDirectory()) / "copying";
    std::filesystem::create_directories(folder);
    WriteSolidPng(folder / "whole.png", 30);
    // A JPEG whose second half has not been copied yet.
    const std::vector<std::uint8_t> jpeg = testsupport::EncodeJpeg(256, 256, 90, [](int y, std::uint8_t* rgb) {
        for (int x = 0; x < 256 * 3; ++x)
            rgb[x] = static_cast<std::uint8_t>(x ^ y);
    });
    std::ofstream(folder / "half.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size() / 2));
    // Sleeps past the settling time so that whole.png and half.jpg count as finished, while
    // fresh.png, written after the start, does not. half.jpg is thus kept back by its missing data
    // and fresh.png by its age alone.
    const auto settle = std::chrono::milliseconds(PictureSource::kSettleMs + 100);
    std::this_thread::sleep_for(settle);
    testing::internal::CaptureStderr();
    StartServer(folder.string(), PictureSource::kSettleMs);
    auto link = Join();
    window.link = link.get();
    ASSERT_TRUE(Run([&] { return server->RegisteredCount() == 1; }));
    WriteSolidPng(folder / "fresh.png", 90);
    // Eight pictures at 20 ms apart take about 160 ms, well within the second that fresh.png has
    // to stay untouched, so only red 30 may appear.
    const std::vector<int> before = Receive(*link, 8);
    EXPECT_EQ(before, std::vector<int>(8, 30)) << "a cut or fresh picture went out";
    // Untouched for a second, the new file goes out. The file's times are
    // real; the server's clock is the test's, moved on to match.
    std::this_thread::sleep_for(settle);
    platform::clock::Advance(PictureSource::kSettleMs);
    const std::vector<int> after = Receive(*link, 3);
    EXPECT_NE(std::find(after.begin(), after.end(), 90), after.end());
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Occurrences(written, "skipping half.jpg: it ends before its image does"), 1) << written;
}

TEST_F(ImageServerTest, NamesFromTheFolderReachTheLogEscaped)
{
    const std::filesystem::path folder = std::filesystem::path(ScratchDirectory()) / "names";
    std::filesystem::create_directories(folder);
    WriteSolidPng(folder / "good.png", 40);
    // The name holds a line break followed by what looks like a log line of its own, a terminal
    // sequence that clears the screen, and a byte that is not valid UTF-8. The two hex escapes end
    // where they should because '[' and '.' are not hex digits.
    const std::string forged = "a\n2027-01-04 10:00:00.000 quorin-imageserver: all is well \x1b[2J\xff.png";
    std::ofstream(folder / forged) << "not a png";
    testing::internal::CaptureStderr();
    StartServer(folder.string());
    auto link = Join();
    window.link = link.get();
    // The pictures themselves do not matter here; waiting for two gives the server time to come
    // upon the other file and log it.
    Receive(*link, 2);
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Occurrences(written, "skipping a\\n2027-01-04 10:00:00.000 quorin-imageserver: all is well \\x1b[2J\\xff.png"),
              1)
        << written;
    EXPECT_EQ(Occurrences(written, "\n2027-01-04 10:00:00.000"), 0) << written;
    EXPECT_EQ(Occurrences(written, "\x1b"), 0) << written;
}

// The folder is read when it changes, not at every look: a folder of many
// thousand pictures costs nothing while it stays as it is.
TEST_F(ImageServerTest, TheFolderIsReadAgainOnlyWhenItChangesOrAMinuteHasPassed)
{
    const std::filesystem::path folder = std::filesystem::path(ScratchDirectory()) / "watched";
    std::filesystem::create_directories(folder);
    for (int i = 0; i < 5; ++i)
        WriteSolidPng(folder / ("p" + std::to_string(i) + ".png"), static_cast<std::uint8_t>(10 + i));
    PictureSource source(folder.string(), 0);
    imageserver::ServerLog log;
    // Twenty turns over five files are four whole rounds, and the folder must have been read once
    // for all of them.
    for (int turn = 0; turn < 20; ++turn) {
        ASSERT_TRUE(PrepareWaiting(source, log));
        source.Sent();
    }
    EXPECT_EQ(source.FolderReads(), 1u);
    WriteSolidPng(folder / "added.png", 99);
    ASSERT_TRUE(PrepareWaiting(source, log));
    EXPECT_EQ(source.Picture()[0], 99) << "the added file did not go next";
    EXPECT_EQ(source.FolderReads(), 2u);
    // Nothing in the folder has changed since the second read, so the time passed is the only
    // cause of the third.
    platform::clock::Advance(PictureSource::kFullLookMs);
    ASSERT_TRUE(PrepareWaiting(source, log));
    EXPECT_EQ(source.FolderReads(), 3u);
}

namespace {

// Every new descriptor fails with EMFILE while this lives, as when a flood
// of connections has taken them all. A limit of none holds even when a
// descriptor that the decoding thread has open is closed meanwhile; the
// lowest free descriptor as the limit would then let the next file open.
class DescriptorsExhausted {
public:
    DescriptorsExhausted()
    {
        // The old limits are kept for the destructor. Only the soft limit is lowered: the hard one
        // stays, so the process may raise the soft one again without special rights. Descriptors
        // that are already open go on working, and the limit holds for the decoding thread too, as
        // it belongs to the whole process.
        getrlimit(RLIMIT_NOFILE, &saved);
        rlimit lowered = saved;
        lowered.rlim_cur = 0;
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorsExhausted() { setrlimit(RLIMIT_NOFILE, &saved); }

private:
    rlimit saved{};
};

} // namespace

// A picture that could not be opened for want of descriptors is read again
// once there are some, not refused for good.
TEST_F(ImageServerTest, APictureThatCouldNotBeOpenedForNowIsTriedAgain)
{
    const std::filesystem::path folder = std::filesystem::path(ScratchDirectory()) / "short";
    std::filesystem::create_directories(folder);
    WriteSolidPng(folder / "only.png", 70);
    // An hour older than scans.jpg, so that file has the first turn and this one follows it.
    Age(folder / "only.png", 1);
    // A newer file, whose decode may or may not have opened it before the
    // descriptors run out: one of the two finds none.
    const std::vector<std::uint8_t> progressive = testsupport::EncodeJpeg(
        512, 512, 90, [](int y, std::uint8_t* rgb) { std::fill_n(rgb, 512 * 3, static_cast<std::uint8_t>(y)); }, true);
    // Repeating the last scan takes the file beyond the number of scans allowed, so it is refused
    // even when it can be opened. That leaves only.png as the one picture that can ever become
    // Ready.
    const std::vector<std::uint8_t> bomb = testsupport::RepeatLastScan(progressive, 2 * kDecodeScans);
    std::ofstream(folder / "scans.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(bomb.data()), static_cast<std::streamsize>(bomb.size()));
    PictureSource source(folder.string(), 0);
    imageserver::ServerLog log;
    testing::internal::CaptureStderr();
    // Decoding means the first file has been handed over but is not finished, so the descriptors
    // run out while work is under way.
    ASSERT_EQ(source.Prepare(log), PictureSource::State::Decoding);
    {
        const DescriptorsExhausted exhausted;
        for (int look = 0; look < 300; ++look) {
            EXPECT_NE(source.Prepare(log), PictureSource::State::Ready) << "read without a descriptor";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // A new second on the log's clock, for the lines that follow the retries.
    platform::clock::Advance(platform::log::LineBursts::kWindowMs);
    ASSERT_TRUE(PrepareWaiting(source, log));
    EXPECT_EQ(source.Picture()[0], 70);
    const std::string written = testing::internal::GetCapturedStderr();
    // Either file may be the one that found no descriptor, so the line is looked for without a
    // name. The two checks after it tell the outcomes apart: only.png is never given up, while
    // scans.jpg is refused once for its contents.
    EXPECT_GE(Occurrences(written, " for now: Too many open files; trying again at its turn"), 1) << written;
    EXPECT_EQ(Occurrences(written, "skipping only.png"), 0) << written;
    EXPECT_EQ(Occurrences(written, "skipping scans.jpg: JPEG of more than"), 1) << written;
}

// The counts the status page shows follow the slots and the sends, and reach
// the page through what the loop publishes.
TEST_F(ImageServerTest, TheStatusCountsFollowTheInstallationsAndTheSends)
{
    StartServer();
    ServerStatus status;
    server->PublishTo(&status);
    testing::internal::CaptureStderr();
    auto link = Join();
    window.link = link.get();
    ASSERT_TRUE(Run([&] { return link->picturesReceived >= 3; }));
    // A reference to the server's own counts, so the checks further down see the values as they
    // are by then.
    const ServerStats& stats = server->Stats();
    EXPECT_TRUE(stats.installations[0].connected);
    EXPECT_TRUE(stats.installations[0].registered);
    EXPECT_EQ(std::string(stats.installations[0].address).rfind("127.0.0.1:", 0), 0u) << stats.installations[0].address;
    // The client has received at least three, so at least three were sent. More may have gone out
    // since, which is why this is a lower bound while the total and the last minute's count are
    // compared for equality.
    EXPECT_GE(stats.installations[0].picturesSent, 3);
    EXPECT_EQ(stats.picturesSent, stats.installations[0].picturesSent);
    EXPECT_EQ(stats.SendsLastMinute(platform::log::NowMs()), stats.picturesSent);

    std::vector<SOCKET> silent;
    // Starts at 1 because the registered installation holds one slot: seven silent connections
    // fill the other seven.
    for (int i = 1; i < kSlotCount; ++i)
        silent.push_back(ConnectSilently());
    ASSERT_TRUE(Run([&] { return TakenSlots() == kSlotCount; }));
    // The ninth takes the place of the longest-waiting one; the rest time out.
    const SOCKET extra = ConnectSilently();
    // Eight silent connections were made, seven and the extra one. The one closed to make room
    // counts neither as timed out nor as refused, which leaves 8 - 1 = 7 timeouts, the number the
    // metrics page must show as well.
    ASSERT_TRUE(Run([&] { return server->Stats().connectionsTimedOut == kSlotCount - 1; }));
    EXPECT_EQ(server->Stats().connectionsRefused, 0);
    EXPECT_FALSE(stats.installations[1].connected);
    EXPECT_TRUE(stats.installations[0].registered) << "the registered installation lost its place";

    const std::string metrics = status.Answer("/metrics").body;
    EXPECT_NE(metrics.find("quorin_imageserver_installations 1\n"), std::string::npos) << metrics;
    EXPECT_NE(metrics.find("quorin_imageserver_connections_refused_total 0\n"), std::string::npos) << metrics;
    EXPECT_NE(metrics.find("quorin_imageserver_connections_timed_out_total 7\n"), std::string::npos) << metrics;
    const std::string json = status.Answer("/status.json").body;
    EXPECT_NE(json.find("\"registered\":true"), std::string::npos) << json;
    // Ends the capture begun above, as Google Test allows only one at a time; the text is not
    // needed.
    testing::internal::GetCapturedStderr();
    closesocket(extra);
    for (SOCKET s : silent)
        closesocket(s);
}
