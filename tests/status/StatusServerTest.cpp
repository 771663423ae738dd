/*
 * Drives a running StatusServer over HTTP and checks its answers. The fixture starts a server for
 * each test; the JSON and metrics tests publish one hand-made snapshot and look for its values in
 * the replies, each in its own format. The picture takes another way: it is offered through
 * OfferLiveFrame, not through the server object, and comes back as a PNG. The last test reads the
 * HTML page itself, without publishing anything.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/image/Image.h"
#include "platform/output/LiveFrame.h"
#include "status/StatusServer.h"
#include "tests/support/HttpClient.h"

namespace {

class StatusServing : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        // Port 0 lets the system choose a free port, so the real number has to be read back from
        // the server before a request can be made.
        ASSERT_TRUE(server.Start(platform::http::Endpoint{"127.0.0.1", 0}, "9.8.7", &error)) << error;
        port = server.Port();
    }

    // The values differ from one another where they can, so that a field written in another's
    // place shows up in the tests. The times are offsets from startMs or nowMs, which makes the
    // expected ages independent of the real clock.
    static StatusSnapshot Growing()
    {
        StatusSnapshot s;
        s.startMs = 1700000000000;
        // 90500 ms after the start is expected in the JSON as an uptime of 90.5 seconds; likewise
        // the state that began 2000 ms before nowMs gives state_seconds 2.
        s.nowMs = s.startMs + 90500;
        s.state = PieceState::Growing;
        s.replayLevel = 2;
        s.stateSinceMs = s.nowMs - 2000;
        s.visitorsTotal = 7;
        s.visitorsToday = 3;
        s.lastVisitorMs = s.nowMs - 4000;
        s.lastTreeNodes = 85;
        // The last element is the one that closes the JSON array, which is why the test looks for
        // ",3]".
        s.visitorsPerHour[kVisitorHours - 1] = 3;
        s.framesDrawn = 1774;
        s.rendererThreads = 4;
        platform::DeviceState& microphone = s.devices[static_cast<int>(platform::DeviceRole::Microphone)];
        microphone.noted = true;
        // Noted but not present: the device must still be listed by name, with present false in
        // the JSON and 0 in the metrics.
        microphone.present = false;
        // The quotes must come out escaped in the JSON or they would end the string early; the
        // angle brackets are expected there unchanged.
        std::strcpy(microphone.name, "USB <b>\"mic\"</b>");
        s.linkConfigured = true;
        s.linkUp = true;
        s.linkSlot = 2;
        s.picturesReceived = 12;
        return s;
    }

    StatusServer server;
    int port = 0;
};

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST_F(StatusServing, TheJsonTellsTheSnapshot)
{
    server.Publish(Growing());
    const auto answer = testsupport::HttpRequest(port, "/status.json");
    ASSERT_EQ(answer.status, 200);
    EXPECT_TRUE(Contains(answer.headers, "Content-Type: application/json")) << answer.headers;
    const std::string& json = answer.body;
    // Fragments are compared instead of the whole document, so fields can be added without
    // breaking the test. Where a fragment spans several fields, as with total and today, their
    // order and spacing do count.
    for (const char* part :
         {"\"version\":\"9.8.7\"", "\"state\":\"growing\"",
          "\"state_text\":\"growing, replaying the voice (level 2 of 3)\"", "\"state_seconds\":2,",
          "\"uptime_seconds\":90.5", "\"total\":7,\"today\":3", "\"last_tree_nodes\":85", ",3]", "\"drawn\":1774",
          "\"renderer_threads\":4",
          "{\"role\":\"microphone\",\"name\":\"USB <b>\\\"mic\\\"</b>\",\"mode\":\"\",\"present\":false",
          "\"connected\":true,\"slot\":2,\"pictures_received\":12", "\"opens_at\":null"})
        EXPECT_TRUE(Contains(json, part)) << part << " is missing from " << json;
}

TEST_F(StatusServing, MetricsNameTheCurrentStateAndTheDevices)
{
    server.Publish(Growing());
    const auto answer = testsupport::HttpRequest(port, "/metrics");
    ASSERT_EQ(answer.status, 200);
    EXPECT_TRUE(Contains(answer.headers, "text/plain; version=0.0.4")) << answer.headers;
    // The newline at the end pins the whole value: "quorin_visitors_total 7" alone would also
    // match 70. The display, which the snapshot leaves untouched, is expected at 0 like the absent
    // microphone, and the start time is startMs in whole seconds.
    for (const char* line :
         {"quorin_build_info{version=\"9.8.7\"} 1\n", "quorin_visitors_total 7\n",
          "quorin_state{state=\"growing\"} 1\n", "quorin_state{state=\"waiting\"} 0\n", "quorin_frames_total 1774\n",
          "quorin_device_up{device=\"microphone\"} 0\n", "quorin_device_up{device=\"display\"} 0\n",
          "quorin_image_link_up 1\n", "quorin_pictures_received_total 12\n", "quorin_start_time_seconds 1700000000\n",
          "# TYPE quorin_frame_lateness_seconds histogram\n", "# TYPE process_cpu_seconds_total counter\n"})
        EXPECT_TRUE(Contains(answer.body, line)) << line << " is missing";
}

TEST_F(StatusServing, TheFrameIsThePictureLastPresented)
{
    // This request has to come before OfferLiveFrame below, since it checks the answer given while
    // there is no picture.
    EXPECT_EQ(testsupport::HttpRequest(port, "/frame.png").status, 503) << "a frame before any was drawn";
    // A picture with a row pitch wider than the picture, as the device's.
    const int width = 640, height = 480, pitch = 700;
    // The pitch is counted in pixels here. Columns 640 to 699 of each row stay zero, so a reader
    // that took rows to be 640 wide would drift from the second row on and fail the comparison.
    std::vector<std::uint32_t> presented(static_cast<std::size_t>(pitch) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            presented[static_cast<std::size_t>(y) * pitch + x] = 0xFF000000u | (x << 16) | (y << 8) | ((x ^ y) & 0xFF);
    // The pitch is handed over in bytes: 700 pixels of 4 bytes make 2800.
    platform::render::OfferLiveFrame(presented.data(), width, height, pitch * 4);
    const auto answer = testsupport::HttpRequest(port, "/frame.png");
    ASSERT_EQ(answer.status, 200);
    EXPECT_TRUE(Contains(answer.headers, "Content-Type: image/png"));
    platform::image::Image image;
    // Comparing decoded pixels keeps the test independent of how the PNG was compressed.
    ASSERT_TRUE(platform::image::DecodePng(reinterpret_cast<const std::uint8_t*>(answer.body.data()),
                                           answer.body.size(), &image));
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    // Steps of 37 and 41 sample 13 rows by 16 columns, 208 pixels spread over the picture. The
    // decoded image is packed at its width while the source uses the pitch, and the mask leaves
    // alpha out of the comparison.
    for (int y = 0; y < height; y += 37)
        for (int x = 0; x < width; x += 41)
            ASSERT_EQ(image.pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF,
                      presented[static_cast<std::size_t>(y) * pitch + x] & 0xFFFFFF)
                << x << "," << y;
}

TEST_F(StatusServing, ThePageIsWholeInItself)
{
    const auto answer = testsupport::HttpRequest(port, "/");
    ASSERT_EQ(answer.status, 200);
    EXPECT_TRUE(Contains(answer.headers, "Content-Security-Policy: default-src 'none'")) << answer.headers;
    EXPECT_TRUE(Contains(answer.body, "/status.json"));
    EXPECT_TRUE(Contains(answer.body, "/frame.png"));
    for (const char* elsewhere : {"http://", "https://", "//cdn", "@import", "<link"})
        EXPECT_FALSE(Contains(answer.body, elsewhere) && !Contains(answer.body, "http://www.w3.org/2000/svg"))
            << elsewhere;
    EXPECT_FALSE(Contains(answer.body, "innerHTML")) << "the page writes markup from the data";
    EXPECT_EQ(testsupport::HttpRequest(port, "/index.html").status, 404);
}
