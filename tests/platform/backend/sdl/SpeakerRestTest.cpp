// The speakers while the program rests (closed for the night), on a private
// PulseAudio server: the playback stream goes while resting and comes back
// at the end of the rest; a sink that went away meanwhile is taken back once
// it returns.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/sdl/SdlSpeakers.h"
#include "tests/support/PulseServer.h"

namespace {

class SpeakerRest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(audiotest::PulseServer::Installed()) << "PulseAudio is not installed (tools/install-deps.sh)";
        std::string error;
        ASSERT_TRUE(server.Start(&error)) << error;
        speakers = platform::sound::SpeakerOutput::Open("", &error);
        ASSERT_NE(speakers, nullptr) << error;
    }
    void TearDown() override
    {
        speakers.reset();
        server.Stop();
    }

    int PlaybackStreams() const
    {
        const std::string listed = server.Pactl("list short sink-inputs");
        return static_cast<int>(std::count(listed.begin(), listed.end(), '\n'));
    }

    // Writes silence, as the mixer does, until `done` holds or 5 s passed.
    template <typename Done>
    bool WriteUntil(Done done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::vector<std::int16_t> block(480 * 2, 0);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            speakers->Write(block.data(), 480);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    audiotest::PulseServer server;
    std::unique_ptr<platform::sound::SpeakerOutput> speakers;
};

// One server for both rests: a sound server started again in the same
// process leaves SDL's pulseaudio driver unable to see sinks come back.
TEST_F(SpeakerRest, TheStreamGoesWhileRestingAndComesBackEvenAfterTheSinkWentAway)
{
    EXPECT_TRUE(speakers->NeedsFeeding());
    EXPECT_TRUE(WriteUntil([&] { return PlaybackStreams() == 1; }));
    speakers->Rest(true);
    EXPECT_FALSE(speakers->NeedsFeeding());
    EXPECT_TRUE(WriteUntil([&] { return PlaybackStreams() == 0; }));
    const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    WriteUntil([&] { return std::chrono::steady_clock::now() > later; });
    EXPECT_FALSE(speakers->NeedsFeeding()) << "writing while resting opens nothing";
    EXPECT_EQ(PlaybackStreams(), 0);
    speakers->Rest(false);
    EXPECT_TRUE(speakers->NeedsFeeding());
    EXPECT_TRUE(WriteUntil([&] { return PlaybackStreams() == 1; }));

    speakers->Rest(true);
    server.Pactl("unload-module module-null-sink");
    speakers->Rest(false);
    EXPECT_FALSE(speakers->NeedsFeeding()) << "no sink to open";
    server.Pactl("load-module module-null-sink sink_name=out");
    EXPECT_TRUE(WriteUntil([&] { return speakers->NeedsFeeding(); })) << "the sink came back";
    EXPECT_TRUE(WriteUntil([&] { return PlaybackStreams() == 1; }));
}

} // namespace
