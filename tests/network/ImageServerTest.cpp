/*
 * Runs an image server and a client link in one process over loopback and checks which pictures
 * reach the link's buffer. A test starts the server, joins a link, hands that link to the
 * fixture's window and then pumps messages and server ticks together until a condition holds.
 * Conditions are polled on the link's and server's state, so no extra thread is involved in the
 * waiting. The last test leaves the network out and asks the picture source directly.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "network/PeerLink.h"
#include "tests/network/NetworkFixture.h"
#include "tools/imageserver/ImageServer.h"

namespace {

// Milliseconds; the test of a closed connection derives its waiting time from it.
constexpr DWORD kInterval = 20;

class ImageServerTest : public nettest::NetworkTest {
protected:
    void StartServer(const std::string& folder = "")
    {
        {
            nettest::StandInServer probe;
            ASSERT_TRUE(probe.Open());
            port = probe.port;
        }
        log = std::tmpfile();
        server = std::make_unique<ImageServer>(PictureSource(folder), kInterval, log);
        std::string error;
        ASSERT_TRUE(server->Init(port, &error)) << error;
    }

    std::unique_ptr<PeerLink> Join(const char* host = "127.0.0.1")
    {
        auto link = std::make_unique<PeerLink>();
        EXPECT_TRUE(link->Start(window.hwnd, kRoleClient, host, port));
        return link;
    }

    // Runs the server's and the installations' messages and the server's
    // timer, as the two programs' loops would.
    bool Run(const std::function<bool()>& done, int waitMs = 3000)
    {
        return PumpUntil(
            [&] {
                // Tick runs before the condition, so done() sees what this turn of the timer did.
                server->Tick();
                return done();
            },
            waitMs);
    }

    void TearDown() override
    {
        // The link was a local of the test body and is already destroyed here, so the window must
        // drop its pointer before anything else runs.
        window.link = nullptr;
        // The server was given the log file, so it goes before the file is closed.
        server.reset();
        if (log)
            std::fclose(log);
        nettest::NetworkTest::TearDown();
    }

    int port = 0;
    std::FILE* log = nullptr;
    std::unique_ptr<ImageServer> server;
};

bool Holds(const PeerLink& link, const std::vector<std::uint8_t>& picture)
{
    // The picture must hold at least kPictureBytes, since memcmp reads that many from both sides.
    return link.imageReady && std::memcmp(link.image.get(), picture.data(), kPictureBytes) == 0;
}

void WriteSolidPng(const std::filesystem::path& path, std::uint8_t red)
{
    std::vector<std::uint8_t> pixels(32 * 32 * 3);
    // Three bytes a pixel: indexes 0, 3, 6 and so on are red, while green and blue stay 0.
    for (std::size_t i = 0; i < pixels.size(); i += 3)
        pixels[i] = red;
    png_image png{};
    // libpng's simplified interface rejects an image whose version is not set.
    png.version = PNG_IMAGE_VERSION;
    png.width = 32;
    png.height = 32;
    png.format = PNG_FORMAT_RGB;
    ASSERT_TRUE(png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), 0, nullptr));
}

} // namespace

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
    // The server has not ticked since the wait ended, so the second picture cannot have replaced
    // the first yet.
    EXPECT_TRUE(Holds(*link, first));
    ASSERT_TRUE(Run([&] { return Holds(*link, second); }));
}

TEST_F(ImageServerTest, PicturesComeFromTheAddressTheInstallationConnectedTo)
{
    StartServer();
    auto link = Join(nettest::kOtherHost);
    window.link = link.get();
    ASSERT_TRUE(Run([&] { return link->imageReady != 0; }));
    EXPECT_EQ(link->slots[0].address.sin_addr.s_addr, inet_addr(nettest::kOtherHost));
}

TEST_F(ImageServerTest, AClosedConnectionStopsItsPictures)
{
    StartServer();
    auto link = Join();
    window.link = link.get();
    ASSERT_TRUE(Run([&] { return link->imageReady != 0; }));
    // Ends the stream in both directions but keeps the socket handle, so the link still owns and
    // closes it.
    shutdown(link->slots[0].socket, SD_BOTH);
    ASSERT_TRUE(Run([&] { return server->RegisteredCount() == 0; }));
    // Blanks the buffer so that a late picture would show up as a difference.
    std::memset(link->image.get(), 0, kPictureBytes);
    // The condition is never true, so this runs for its full 5 * 20 = 100 ms; the false result is
    // expected.
    Run([] { return false; }, 5 * static_cast<int>(kInterval));
    EXPECT_TRUE(Holds(*link, std::vector<std::uint8_t>(kPictureBytes, 0))) << "a picture after the connection closed";
}

TEST_F(ImageServerTest, FolderPicturesGoNewestFirstAndANewFileGoesNext)
{
    const std::filesystem::path folder = std::filesystem::path(ScratchDirectory()) / "pictures";
    std::filesystem::create_directories(folder);
    WriteSolidPng(folder / "old.png", 10);
    WriteSolidPng(folder / "new.png", 20);
    const auto now = std::filesystem::file_time_type::clock::now();
    // Explicit times, because two files written moments apart could carry the same one.
    std::filesystem::last_write_time(folder / "old.png", now - std::chrono::hours(2));
    std::filesystem::last_write_time(folder / "new.png", now - std::chrono::hours(1));
    StartServer(folder.string());
    auto link = Join();
    window.link = link.get();

    auto red = [&] { return link->imageReady ? link->image[0] : -1; };
    std::vector<int> seen;
    ASSERT_TRUE(Run([&] {
        // Records a value only when it differs from the last, so a picture seen in several polls
        // counts once. After the oldest file the turn returns to the newest: 20, 10, 20.
        if (link->imageReady && (seen.empty() || seen.back() != red()))
            seen.push_back(red());
        return seen.size() >= 3;
    }));
    EXPECT_EQ(seen, (std::vector<int>{20, 10, 20}));

    // Written now, it is newer than both others, and the running server has to notice it.
    WriteSolidPng(folder / "newest.png", 30);
    ASSERT_TRUE(Run([&] { return red() == 30; }));
}

TEST_F(ImageServerTest, UnreadableFilesAreSkippedAndNamedOnceAndAnEmptyFolderGivesNothing)
{
    const std::filesystem::path folder = std::filesystem::path(ScratchDirectory()) / "mixed";
    std::filesystem::create_directories(folder);
    std::FILE* notes = std::tmpfile();
    PictureSource source(folder.string());
    std::vector<std::uint8_t> picture;
    EXPECT_FALSE(source.Next(&picture, notes)) << "a picture from an empty folder";

    WriteSolidPng(folder / "good.png", 40);
    std::FILE* broken = std::fopen((folder / "broken.png").c_str(), "wb");
    std::fputs("not a png", broken);
    std::fclose(broken);
    std::fclose(std::fopen((folder / "notes.txt").c_str(), "wb"));
    // Several turns, so that the broken file would come up again if it were not remembered.
    for (int turn = 0; turn < 4; ++turn) {
        ASSERT_TRUE(source.Next(&picture, notes));
        // The file has 32 * 32 * 3 = 3072 bytes of pixels, so the size of a picture does not
        // follow that of its file.
        EXPECT_EQ(picture.size(), 49152u);
        EXPECT_EQ(picture[0], 40);
    }
    // A stream that was written to must be repositioned before it is read.
    std::rewind(notes);
    std::string written(4096, '\0');
    written.resize(std::fread(written.data(), 1, written.size(), notes));
    std::fclose(notes);
    EXPECT_NE(written.find("skipping broken.png"), std::string::npos) << written;
    // The first and last match coincide only for a single occurrence, or for none, which the check
    // above rules out.
    EXPECT_EQ(written.find("skipping broken.png"), written.rfind("skipping broken.png")) << "named more than once";
    EXPECT_EQ(written.find("notes.txt"), std::string::npos);
}
