// Whole visitor cycles through the real App on the headless runtime: a voice
// file stands in for the visitor, time is simulated, and the tree's states,
// the voice memory file and the sound played are read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/VoiceMemory.h"
#include "events/World.h"
#include "platform/runtime.h"
#include "platform/startup.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/HttpClient.h"
#include "tests/support/VisitorRun.h"
#include "tree/Tree.h"

namespace {

struct StateRun {
    TreeState state;
    int frames;
};

class VisitorCycle : public treetest::VisitorRun {
protected:
    // Two whole cycles, each frame held to allocating only what the system
    // itself does.
    void CountFrameAllocationsThroughTwoCycles();

    // Frames until the tree is back in Waiting after a cycle (or `limit`),
    // as runs of the state each frame's step left behind.
    std::vector<StateRun> RunCycle(int limit)
    {
        std::vector<StateRun> runs;
        for (int frame = 0; frame < limit; ++frame) {
            RunFrame();
            const TreeState state = TheTree().state;
            if (state == Showing)
                growLength = TheTree().root->growLength;
            if (runs.empty() || runs.back().state != state) {
                runs.push_back({state, 0});
                // The state after a still one starts counting at 1; the
                // first dissolving picture is drawn at 1.05 and counts once more.
                if (state == Dissolving) {
                    EXPECT_EQ(TheTree().stateFrames, 2);
                }
                if (state == Waiting && runs.size() > 1) {
                    EXPECT_EQ(TheTree().stateFrames, 1);
                }
            }
            runs.back().frames += 1;
            if (state == Waiting && runs.size() > 1)
                break;
        }
        return runs;
    }

    int growLength = 0;
};

std::vector<std::int16_t> Constant(double seconds, std::int16_t value)
{
    return std::vector<std::int16_t>(static_cast<size_t>(seconds * 160000), value);
}

std::vector<std::int16_t> Read16(const std::string& wav, size_t dataOffset)
{
    std::vector<std::int16_t> samples((wav.size() - dataOffset) / 2);
    std::memcpy(samples.data(), wav.data() + dataOffset, samples.size() * 2);
    return samples;
}

// Listening 5 to 65 frames; growing 3G + 1; showing 17; dissolving ⌈G/4⌉;
// resting 17, with G the trunk's rings, one more than the listening frames.
void ExpectCycleTiming(const std::vector<StateRun>& runs, int growLength)
{
    ASSERT_EQ(runs.size(), 7u);
    EXPECT_EQ(runs[0].state, Waiting);
    EXPECT_EQ(runs[1].state, Listening);
    EXPECT_EQ(runs[2].state, Growing);
    EXPECT_EQ(runs[3].state, Showing);
    EXPECT_EQ(runs[4].state, Dissolving);
    EXPECT_EQ(runs[5].state, Resting);
    EXPECT_EQ(runs[6].state, Waiting);
    const int listening = runs[1].frames;
    EXPECT_GE(listening, 5);
    EXPECT_LE(listening, 65);
    EXPECT_EQ(growLength, listening + 1);
    EXPECT_EQ(runs[2].frames, 3 * growLength + 1);
    EXPECT_EQ(runs[3].frames, 17);
    EXPECT_EQ(runs[4].frames, (growLength + 3) / 4);
    EXPECT_EQ(runs[5].frames, 17);
}

TEST_F(VisitorCycle, TheDemoVoiceRunsAWholeCycleInItsTiming)
{
    UseDemoVoice();
    platform::Options().audioOut = ScratchDirectory() + "/played.wav";
    ASSERT_TRUE(StartApp()) << app.StartupFailure();
    const std::vector<StateRun> runs = RunCycle(1000);
    ExpectCycleTiming(runs, growLength);
    // The voice starts after the title, as in the program's own run, which
    // also ends listening on frame 124: the whole phrase is heard, 63
    // listening frames and a trunk of 64 rings.
    const int listening = runs[1].frames;
    EXPECT_EQ(listening, 63) << "the whole phrase is heard";

    // The memory file holds the blocks handled while listening: blocks come
    // every 50 ms, frames every 51 ms.
    const std::string memory = audiotest::ReadAll(ScratchDirectory() + "/data/memory.wav");
    ASSERT_GE(memory.size(), 46u);
    const size_t blocks = (memory.size() - 46) / VoiceMemory::kBlockBytes;
    EXPECT_EQ(memory.size(), 46 + blocks * VoiceMemory::kBlockBytes);
    EXPECT_NEAR(static_cast<double>(blocks), 51.0 * listening / 50.0, 1.0);

    // After Resting the tree is where the visitor found it.
    EXPECT_EQ(TheTree().listenFrames, 0);
    EXPECT_EQ(TheTree().root->visibleEnd, 0);
    EXPECT_EQ(TheWorld().voiceMemory->size(), 0);

    app.Shutdown();
    platform::StopRuntime();
    // The voice is replayed at levels 1, 2 and 3, G frames apart, at 0, -7
    // and -14 dB: each replay is the first one scaled by 10^(-v/2000).
    const std::vector<std::int16_t> played = Read16(audiotest::ReadAll(ScratchDirectory() + "/played.wav"), 44);
    size_t onset = 0;
    while (onset < played.size() && played[onset] == 0)
        ++onset;
    ASSERT_LT(onset, played.size());
    const size_t apart = static_cast<size_t>(growLength) * 51 * 48 * 2; // stereo samples
    const double gains[3] = {1.0, std::pow(10.0, -700.0 / 2000.0), std::pow(10.0, -1400.0 / 2000.0)};
    const size_t span = 48 * 2 * 500;
    double first = 0.0;
    for (int level = 0; level < 3; ++level) {
        double peak = 0.0;
        for (size_t i = 0; i < span; ++i) {
            const size_t at = onset + level * apart + i;
            ASSERT_LT(at, played.size());
            peak = std::max(peak, std::fabs(static_cast<double>(played[at])));
            if (level > 0) {
                ASSERT_NEAR(played[at], played[onset + i] * gains[level], 2.0) << "level " << level + 1;
            }
        }
        if (level == 0)
            first = peak;
        EXPECT_NEAR(peak / first, gains[level], 0.01);
    }
    EXPECT_GT(first, 4000.0);
}

TEST_F(VisitorCycle, AVoiceThatStaysLoudListens65Frames)
{
    UseVoice(Constant(6.0, 9000));
    ASSERT_TRUE(StartApp()) << app.StartupFailure();
    const std::vector<StateRun> runs = RunCycle(1000);
    ExpectCycleTiming(runs, growLength);
    EXPECT_EQ(runs[1].frames, 65);
    EXPECT_EQ(growLength, 66);
}

TEST_F(VisitorCycle, FiveQuietFramesRightAfterTheStartEndListening)
{
    // One loud block, which wakes the tree once the title has gone, then
    // silence. Blocks come every 50 ms and frames every 51, so a frame now
    // and then sees only the later of two blocks: the loud one sits where the
    // frames see it.
    std::vector<std::int16_t> voice = Constant(1.0, 0);
    const std::vector<std::int16_t> loud = Constant(0.05, 9000);
    voice.insert(voice.end(), loud.begin(), loud.end());
    voice.resize(160000 * 2, 0);
    UseVoice(voice);
    ASSERT_TRUE(StartApp()) << app.StartupFailure();
    const std::vector<StateRun> runs = RunCycle(1000);
    ExpectCycleTiming(runs, growLength);
    EXPECT_EQ(runs[1].frames, 5);
    EXPECT_EQ(growLength, 6);
}

// Only positive samples count: a voice whose peaks stop at 4000 leaves the
// tree waiting, however far below zero it swings.
TEST_F(VisitorCycle, APositivePeakOf4000NeverStartsACycle)
{
    std::vector<std::int16_t> voice(160000 * 3);
    for (size_t i = 0; i < voice.size(); ++i)
        voice[i] = static_cast<std::int16_t>(4000 - static_cast<int>(i % 400) * 92);
    UseVoice(voice);
    ASSERT_TRUE(StartApp()) << app.StartupFailure();
    for (int frame = 0; frame < 120; ++frame) {
        RunFrame();
        ASSERT_EQ(TheTree().state, Waiting) << "frame " << frame;
    }
    EXPECT_EQ(TheTree().root->ringCount, 1);
}

// After start-up a frame allocates nothing, except where the system itself
// does: the voice blocks kept while the tree listens, the frame that ends
// listening (the WAV file and the new segment) and the start of each replay.
// The renderer's buffers grow to the largest tree once: the full tree is
// shown under the title first, and the second visit is counted. One renderer
// thread, so that how far each buffer grows does not hang on how the work
// was shared out.
void VisitorCycle::CountFrameAllocationsThroughTwoCycles()
{
    UseDemoVoice();
    platform::Options().voiceRepeat = 18.0;
    platform::Options().threads = 1;
    ASSERT_TRUE(StartApp()) << app.StartupFailure();
    ShowFullTree(20);
    int growingStep = 0;
    int cyclesEnded = 0;
    size_t firstVisit = 0;
    size_t listening = 0;
    size_t endOfListening = 0;
    size_t replays = 0;
    for (int frame = 1; frame < 2000 && cyclesEnded < 2; ++frame) {
        const TreeState before = TheTree().state;
        const size_t allocations = RunFrame();
        const TreeState after = TheTree().state;
        const bool counting = cyclesEnded > 0;
        if (before == Resting && after == Waiting)
            ++cyclesEnded;
        if (!counting) {
            firstVisit += allocations;
            continue;
        }
        growingStep = before == Growing ? growingStep + 1 : 0;
        const int g = TheTree().root->growLength;
        const bool replayStarts = before == Growing && g > 0 && (growingStep - 1) % g == 0 && growingStep <= 2 * g + 1;
        if (before == Listening && after == Growing)
            endOfListening += allocations;
        else if (before == Listening)
            listening += allocations;
        else if (replayStarts)
            replays += allocations;
        else
            ASSERT_EQ(allocations, 0u) << "frame " << frame << " in state " << before << ", step " << growingStep << " of a trunk of " << TheTree().root->growLength;
    }
    EXPECT_EQ(cyclesEnded, 2);
    EXPECT_GT(endOfListening, 0u);
    std::printf("frame allocations: first visit %zu; second visit %zu listening, %zu ending listening, %zu replaying\n",
                firstVisit, listening, endOfListening, replays);
}

TEST_F(VisitorCycle, FramesAllocateOnlyForTheVoiceThroughAWholeCycle)
{
    CountFrameAllocationsThroughTwoCycles();
}

// The status page publishes every frame and copies the picture a few times
// a second; a page being read meanwhile costs the frames nothing.
TEST_F(VisitorCycle, FramesAllocateNoMoreWhileTheStatusPageIsRead)
{
    const int port = testsupport::FreeLoopbackPort();
    platform::Options().status = "127.0.0.1:" + std::to_string(port);
    testsupport::PageReader reader(port, {"/", "/status.json", "/frame.png", "/metrics"});
    CountFrameAllocationsThroughTwoCycles();
    EXPECT_GT(reader.Answered(), 4) << "the page was not read while the frames ran";
}

} // namespace
