/*
 * Runs the App with simulated sound devices and follows the voice from the capture blocks through
 * the window procedure into the World and its voice memory, then checks start-up and shutdown when
 * a device or the music player is refused. Options and faults are set before Init, since the
 * devices are opened there. After that, sound moves only while the test pumps messages up to a
 * clock time in milliseconds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <vector>

#include "app/App.h"
#include "audio/VoiceMemory.h"
#include "events/World.h"
#include "platform/faults.h"
#include "platform/runtime.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/HeadlessRuntime.h"
#include "tree/Tree.h"

namespace {

class AppSoundTest : public testsupport::HeadlessRuntime {
protected:
    void SetUp() override
    {
        HeadlessRuntime::SetUp();
        CopyDefaultAssets();
    }
};

} // namespace

TEST_F(AppSoundTest, CaptureBlocksReachTheWorldThroughTheWindowProcedure)
{
    std::vector<std::int16_t> voice(160000);
    // The ramp tells each sample's place in the recording, repeats after 20000 samples and is
    // never 0, so a written sample cannot be mistaken for an untouched one.
    for (std::size_t i = 0; i < voice.size(); ++i)
        voice[i] = static_cast<std::int16_t>(i % 20000 + 1);
    WriteFile("voice.wav", audiotest::PcmWav(160000, 1, 16, voice));
    platform::Options().voiceFile = ScratchDirectory() + "/voice.wav";
    platform::Options().voiceStart = 0.0;
    App app;
    ASSERT_TRUE(app.Init(nullptr, SW_SHOW)) << app.StartupFailure();
    ASSERT_NE(app.waveCapture.device, nullptr);
    audiotest::PumpUntil(500);
    // Ten blocks: the buffers kept circulating, and the latest is in place.
    EXPECT_EQ(app.world->samples[0], (9 * 8000) % 20000 + 1);
    // A block is 8000 samples, 50 ms at this rate. The tenth starts at sample 72000, and 72000 %
    // 20000 + 1 is 12001; its last sample, 79999, gives 20000.
    EXPECT_EQ(app.world->samples[7999], (9 * 8000 + 7999) % 20000 + 1);
    EXPECT_EQ(app.world->samples[8000], 0) << "the second half of the area is never written";
    EXPECT_EQ(app.world->voiceMemory->size(), 0) << "nobody listens yet";
}

// The recording is the voice of the listening phase alone: a block that
// comes while the tree waits, grows, shows, dissolves or rests is not kept.
TEST_F(AppSoundTest, OnlyBlocksThatComeWhileTheTreeListensAreKept)
{
    WriteFile("voice.wav", audiotest::PcmWav(160000, 1, 16, std::vector<std::int16_t>(160000 * 2, 5000)));
    platform::Options().voiceFile = ScratchDirectory() + "/voice.wav";
    platform::Options().voiceStart = 0.0;
    App app;
    ASSERT_TRUE(app.Init(nullptr, SW_SHOW)) << app.StartupFailure();
    const TreeState states[] = {Waiting, Listening, Growing, Showing, Dissolving, Resting};
    std::uint32_t until = timeGetTime();
    for (TreeState state : states) {
        app.world->tree->state = state;
        const int before = app.world->voiceMemory->size();
        // The target is a clock reading, not a duration, so the steps of 100 ms follow each other
        // without drift.
        until += 100;
        audiotest::PumpUntil(until);
        // The memory counts in blocks: 100 ms of pumping brings two of 50 ms, and both are kept or
        // neither is.
        EXPECT_EQ(app.world->voiceMemory->size() - before, state == Listening ? 2 : 0) << "state " << state;
    }
}

TEST_F(AppSoundTest, ShutdownReleasesTheMusicPlayerAfterTheWorld)
{
    App app;
    ASSERT_TRUE(app.Init(nullptr, SW_SHOW)) << app.StartupFailure();
    ASSERT_NE(app.world->voiceMemory, nullptr);
    ASSERT_NE(app.world->soundSegment, nullptr);
    app.Shutdown();
    EXPECT_EQ(app.world->soundSegment, nullptr);
    EXPECT_EQ(app.musicPlayer.performance, nullptr);
    EXPECT_EQ(app.musicPlayer.loader, nullptr);
    // The second call meets the pointers the first one cleared and must cope with them.
    app.Shutdown();
}

TEST_F(AppSoundTest, NoSoundOutputFailsStartUpNamingTheDevice)
{
    platform::faults::Scoped refused("dmusic.InitAudio");
    App app;
    EXPECT_FALSE(app.Init(nullptr, SW_SHOW));
    EXPECT_NE(app.StartupFailure().find("music player: no sound output device"), std::string::npos)
        << app.StartupFailure();
}

// The music player's search directory holds 259 characters: a longer working
// directory stops the start-up with a line that says why.
TEST_F(AppSoundTest, AWorkingDirectoryTooLongForTheLoaderIsNamedAsTheReason)
{
    std::string deep = ScratchDirectory();
    // Each pass adds 24 characters, so the loop stops just past the limit. Many short folders are
    // used because one name of that length would exceed what common file systems allow for a
    // single name.
    while (deep.size() <= 259)
        deep += "/a-folder-of-a-long-path";
    std::filesystem::create_directories(deep);
    std::filesystem::current_path(deep);
    App app;
    EXPECT_FALSE(app.Init(nullptr, SW_SHOW));
    const std::string& line = app.StartupFailure();
    EXPECT_NE(line.find("starting the music player: the working directory"), std::string::npos) << line;
    EXPECT_NE(line.find("259"), std::string::npos) << line;
    EXPECT_NE(line.find(deep), std::string::npos) << line;
}

TEST_F(AppSoundTest, NoMicrophoneKeepsTheProgramRunning)
{
    platform::faults::Scoped refused("waveIn.Open");
    App app;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(app.Init(nullptr, SW_SHOW));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no microphone"), std::string::npos);
    // The World lives for the process: clear what earlier runs left.
    std::fill(std::begin(app.world->samples), std::end(app.world->samples), 0);
    // Had a microphone been opened, 300 ms would bring several blocks; the cleared area staying 0
    // shows that none came.
    audiotest::PumpUntil(300);
    EXPECT_EQ(app.world->samples[0], 0);
}

TEST_F(AppSoundTest, PlayVoiceMemoryWritesTheFileAndLoadsIt)
{
    App app;
    ASSERT_TRUE(app.Init(nullptr, SW_SHOW)) << app.StartupFailure();
    std::vector<std::int16_t> block(8000, 42);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(app.world->voiceMemory->AppendBlock(block.data()));
    EXPECT_TRUE(app.world->PlayVoiceMemory());
    // Playing empties the memory, so the next visitor's recording starts from nothing.
    EXPECT_EQ(app.world->voiceMemory->size(), 0);
    // Five blocks of 8000 samples at two bytes each make 80000 bytes, and with the 46 in front of
    // them the file has 80046.
    EXPECT_EQ(audiotest::ReadAll(ScratchDirectory() + "/data/memory.wav").size(), 46u + 5 * 16000u);
}
