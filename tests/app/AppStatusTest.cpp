// The installation's status page as the App fills it, through a whole visit
// on the headless runtime: what /status.json says after each frame follows
// the events and the tree, level by level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/http.h"
#include "platform/runtime.h"
#include "tests/support/HttpClient.h"
#include "tests/support/VisitorRun.h"

namespace {

// Drives a visit frame by frame and reads the status back over HTTP, as an outside reader would,
// instead of looking into the App. The port is picked when the fixture is built, so that both the
// option and the requests use the same one.
class AppStatus : public treetest::VisitorRun {
protected:
    // The state the JSON names, with the level being replayed: "growing/2".
    static std::string Seen(const std::string& json)
    {
        const auto state = json.find("\"state\":\"");
        const auto level = json.find("\"replay_level\":");
        if (state == std::string::npos || level == std::string::npos)
            return "?";
        const auto begin = state + 9;
        const std::string name = json.substr(begin, json.find('"', begin) - begin);
        // The key with its quotes and colon is 15 characters long, so this is the first digit of
        // the value. One digit is enough because the level stays within 0 to 3.
        const char digit = json[level + 15];
        return digit == '0' ? name : name + "/" + digit;
    }

    int port = testsupport::FreeLoopbackPort();
};

} // namespace

TEST_F(AppStatus, ThePageFollowsTheTitleTheVisitAndTheFinish)
{
    UseDemoVoice();
    platform::Options().status = "127.0.0.1:" + std::to_string(port);
    ASSERT_TRUE(StartApp()) << app.StartupFailure();
    std::vector<std::string> seen;
    std::string json;
    int nodes = 0;
    // The bound only keeps a visit that never finishes from running on for good; the loop normally
    // leaves by the break below.
    for (int frame = 1; frame < 1200; ++frame) {
        RunFrame();
        // Overwritten in each growing frame, so the count of the last one remains to be compared
        // with last_tree_nodes.
        if (TheTree().state == Growing)
            nodes = TheTree().GrowingNodeCount();
        json = testsupport::HttpRequest(port, "/status.json").body;
        const std::string now = Seen(json);
        // Only changes are recorded: a state that lasts a hundred frames gives one entry.
        if (seen.empty() || seen.back() != now)
            seen.push_back(now);
        // The first waiting is the second entry, so the size tells it from the waiting that
        // follows the visit.
        if (now == "waiting" && seen.size() > 3)
            break;
    }
    const std::vector<std::string> visit = {"title",     "waiting", "listening",  "growing", "growing/1", "growing/2",
                                            "growing/3", "showing", "dissolving", "resting", "waiting"};
    EXPECT_EQ(seen, visit);
    EXPECT_NE(json.find("\"total\":1,\"today\":1"), std::string::npos) << json;
    EXPECT_GT(nodes, 1);
    EXPECT_NE(json.find("\"last_tree_nodes\":" + std::to_string(nodes) + ","), std::string::npos) << json;

    // Escape in the interactive step: the finishing frames.
    platform::Options().escapeAt = platform::FrameIndex();
    RunFrame();
    RunFrame();
    EXPECT_EQ(Seen(testsupport::HttpRequest(port, "/status.json").body), "finishing");
}

TEST_F(AppStatus, APortThatCannotBeTakenEndsTheStart)
{
    platform::Options().status = "127.0.0.1:" + std::to_string(port);
    {
        // This server holds the port while the App tries to take it, and gives it up at the end of
        // the block.
        platform::http::Server taken;
        std::string error;
        ASSERT_TRUE(taken.Start(
            platform::http::Endpoint{"127.0.0.1", port}, [](const std::string&) { return platform::http::Reply{}; },
            &error))
            << error;
        EXPECT_FALSE(StartApp());
    }
    EXPECT_NE(app.StartupFailure().find("status page"), std::string::npos) << app.StartupFailure();
    EXPECT_NE(app.StartupFailure().find("127.0.0.1:" + std::to_string(port)), std::string::npos)
        << app.StartupFailure();
}
