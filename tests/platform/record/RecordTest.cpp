// The video of a run: its time (frames last until the next one, the sound
// laid on the same time), the queue between the frame path and the encoder,
// frames that allocate nothing while recording, and a disk that fills up.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "platform/faults.h"
#include "platform/record/module/Recording.h"
#include "platform/record/module/Queue.h"
#include "platform/record/Recorder.h"
#include "platform/record/module/Timeline.h"
#include "platform/runtime.h"
#include "platform/sound/dmusic/Output.h"
#include "tests/support/HeadlessRuntime.h"
#include "tests/support/LogLines.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/VisitorRun.h"

namespace {

using platform::record::FrameTime;
using platform::record::Queue;
using platform::record::Timeline;

constexpr int kMs = platform::record::kSoundFramesPerMs;

struct Streams {
    int video = 0;
    int audio = 0;
    bool decodes = false; // every video packet decodes without an error
};

// What a player finds in the file.
Streams ReadVideo(const std::string& path)
{
    Streams found;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return found;
    if (avformat_find_stream_info(format, nullptr) < 0) {
        avformat_close_input(&format);
        return found;
    }
    const int videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = videoIndex >= 0 ? avcodec_find_decoder(format->streams[videoIndex]->codecpar->codec_id) : nullptr;
    AVCodecContext* decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    found.decodes = decoder && avcodec_parameters_to_context(decoder, format->streams[videoIndex]->codecpar) >= 0 &&
                    avcodec_open2(decoder, codec, nullptr) >= 0;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == videoIndex) {
            ++found.video;
            found.decodes = found.decodes && avcodec_send_packet(decoder, packet) >= 0;
            while (found.decodes && avcodec_receive_frame(decoder, frame) >= 0) {
            }
        } else {
            ++found.audio;
        }
        av_packet_unref(packet);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return found;
}

TEST(RecordTimeline, EachFrameLastsUntilTheNextOneWasShown)
{
    const struct {
        const char* what;
        std::vector<std::uint32_t> shown;
        std::vector<FrameTime> times; // the last one as LastFrame gives it
    } cases[] = {
        {"the piece's pace", {1000, 1051, 1102, 1160}, {{0, 51}, {51, 51}, {102, 58}, {160, 58}}},
        {"across the clock's wrap", {0xFFFFFFF0u, 35, 86}, {{0, 51}, {51, 51}, {102, 51}}},
        {"a clock that stood still", {500, 500, 551}, {{0, 1}, {1, 50}, {51, 50}}},
        {"a single frame", {7}, {{0, 51}}},
    };
    for (const auto& c : cases) {
        Timeline timeline;
        std::vector<FrameTime> times;
        for (std::uint32_t clock : c.shown) {
            FrameTime settled;
            if (timeline.FrameShown(clock, &settled))
                times.push_back(settled);
        }
        FrameTime last;
        ASSERT_TRUE(timeline.LastFrame(&last)) << c.what;
        times.push_back(last);
        ASSERT_EQ(times.size(), c.times.size()) << c.what;
        for (std::size_t i = 0; i < times.size(); ++i) {
            EXPECT_EQ(times[i].start, c.times[i].start) << c.what << ", frame " << i;
            EXPECT_EQ(times[i].duration, c.times[i].duration) << c.what << ", frame " << i;
        }
        EXPECT_EQ(timeline.EndMs(), c.times.back().start + c.times.back().duration) << c.what;
    }
}

// Stereo frames whose left sample tells the frame's number on the tap.
std::vector<std::int16_t> Numbered(int first, int frames)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        samples[2 * i] = static_cast<std::int16_t>((first + i) % 30000 + 1);
        samples[2 * i + 1] = 0;
    }
    return samples;
}

TEST(RecordTimeline, SoundStartsWithTheFirstFrameFillsGapsAndEndsWithTheVideo)
{
    Timeline timeline;
    // The tap opened at clock 1000; the first frame comes 40 ms later.
    const std::vector<std::int16_t> early = Numbered(0, 60 * kMs);
    timeline.AddSound(1000, 0, early.data(), 60 * kMs);
    FrameTime settled;
    EXPECT_FALSE(timeline.FrameShown(1040, &settled));
    ASSERT_EQ(timeline.ReadyFrames(), 20 * kMs);
    EXPECT_EQ(timeline.ReadySound()[0], 40 * kMs + 1) << "the sound before the first frame is left out";

    // 10 ms that never came through (dropped on the real clock) are silence.
    const std::vector<std::int16_t> later = Numbered(70 * kMs, 30 * kMs);
    timeline.AddSound(1000, 70 * kMs, later.data(), 30 * kMs);
    ASSERT_EQ(timeline.ReadyFrames(), 60 * kMs);
    EXPECT_EQ(timeline.ReadySound()[2 * (20 * kMs)], 0);
    EXPECT_EQ(timeline.ReadySound()[2 * (30 * kMs - 1)], 0);
    EXPECT_EQ(timeline.ReadySound()[2 * (30 * kMs)], 70 * kMs + 1);

    // Sound over what is laid already is not laid twice.
    timeline.AddSound(1000, 90 * kMs, later.data(), 10 * kMs);
    EXPECT_EQ(timeline.ReadyFrames(), 60 * kMs);

    timeline.Consume(10 * kMs);
    EXPECT_EQ(timeline.SoundTaken(), 10 * kMs);
    EXPECT_EQ(timeline.ReadySound()[0], 50 * kMs + 1);

    // Two frames of 51 ms: the sound ends at 102 ms, filled with silence.
    ASSERT_TRUE(timeline.FrameShown(1091, &settled));
    timeline.EndSound();
    EXPECT_EQ(timeline.SoundTaken() + timeline.ReadyFrames(), 102 * kMs);
    EXPECT_EQ(timeline.ReadySound()[2 * (timeline.ReadyFrames() - 1)], 0);
}

TEST(RecordQueue, OnTheRealClockAFullQueueDropsAndKeepsTheOrder)
{
    Queue queue;
    ASSERT_TRUE(queue.Init(2, 2, 100));
    std::vector<std::uint32_t> pixels(4 * 3, 0x00112233u);
    const std::vector<std::int16_t> sound = Numbered(0, 150);
    queue.PushSound(5, 0, sound.data(), 150, false);
    EXPECT_TRUE(queue.PushFrame(pixels.data(), 4, 3, 16, 10, false));
    EXPECT_TRUE(queue.PushFrame(pixels.data(), 4, 3, 16, 61, false));
    EXPECT_FALSE(queue.PushFrame(pixels.data(), 4, 3, 16, 112, false)) << "a third frame finds no room";
    queue.PushSound(5, 150, sound.data(), 50, false);
    queue.Close();

    const Queue::Kind expected[] = {Queue::Kind::Sound, Queue::Kind::Sound, Queue::Kind::Frame, Queue::Kind::Frame,
                                    Queue::Kind::End};
    std::vector<std::int64_t> soundStarts;
    for (Queue::Kind kind : expected) {
        const Queue::Item item = queue.Pop();
        ASSERT_EQ(item.kind, kind);
        if (kind == Queue::Kind::Sound)
            soundStarts.push_back(queue.Sound(item.slot).firstFrame);
        if (kind == Queue::Kind::Frame) {
            EXPECT_EQ(queue.Frame(item.slot).pixels[11], 0x00112233u);
        }
    }
    // The last 50 frames of sound found both sound slots taken: dropped.
    EXPECT_EQ(soundStarts, (std::vector<std::int64_t>{0, 100}));
}

TEST(RecordQueue, OnTheSimulatedClockAProducerWaitsForTheWorker)
{
    Queue queue;
    ASSERT_TRUE(queue.Init(1, 1, 10));
    std::vector<std::uint32_t> pixels(4, 1u);
    ASSERT_TRUE(queue.PushFrame(pixels.data(), 2, 2, 8, 0, true));
    std::atomic<bool> pushing{false};
    std::atomic<bool> second{false};
    std::thread producer([&] {
        pushing = true;
        second = queue.PushFrame(pixels.data(), 2, 2, 8, 51, true);
    });
    while (!pushing)
        std::this_thread::yield();
    // A push that did not wait for the slot would be done long before this.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(second.load()) << "the second frame went in while its only slot was taken";
    const Queue::Item first = queue.Pop();
    queue.Release(first);
    const Queue::Item next = queue.Pop();
    producer.join();
    EXPECT_TRUE(second.load());
    EXPECT_EQ(next.kind, Queue::Kind::Frame);
    EXPECT_EQ(queue.Frame(next.slot).shownAt, 51u);
}

// The recorder's own objects, linked into the tests, stand in for its module file.
class RecordingRun : public treetest::VisitorRun {
protected:
    void SetUp() override
    {
        VisitorRun::SetUp();
        platform::record::UseModule(&platform::record::RecorderModule());
    }
    std::string VideoPath() const { return ScratchDirectory() + "/run.mp4"; }
};

// Once the first frame has set the queue up, the App's frames allocate
// nothing while recording, and the file holds every frame presented.
TEST_F(RecordingRun, FramesAllocateNothingWhileRecording)
{
    platform::Options().recordFile = VideoPath();
    ASSERT_TRUE(StartApp()) << app.StartupFailure();
    RunFrame();
    std::size_t allocations = 0;
    for (int frame = 0; frame < 60; ++frame)
        allocations += RunFrame();
    EXPECT_EQ(allocations, 0u);
    app.Shutdown();
    platform::record::Finish();
    const Streams found = ReadVideo(VideoPath());
    EXPECT_EQ(found.video, 61);
    EXPECT_GT(found.audio, 0);
    EXPECT_TRUE(found.decodes);
    EXPECT_FALSE(platform::OutputFailed());
}

class RecordingFile : public testsupport::HeadlessRuntime {
protected:
    void SetUp() override
    {
        HeadlessRuntime::SetUp();
        platform::record::UseModule(&platform::record::RecorderModule());
    }
};

// Frames of noise, so each one asks the disk for more room. Answers what the
// hooks allocated after the first frame.
std::size_t RecordNoise(int frames)
{
    std::vector<std::uint32_t> pixels(320 * 240);
    std::uint32_t seed = 1;
    std::unique_ptr<platform::sound::Output> tap = platform::record::OpenSoundTap();
    EXPECT_NE(tap, nullptr);
    const std::vector<std::int16_t> sound = Numbered(0, 51 * kMs);
    std::size_t allocations = 0;
    for (int frame = 0; frame < frames && tap; ++frame) {
        platform::clock::Advance(51);
        for (std::uint32_t& pixel : pixels) {
            seed = seed * 1664525u + 1013904223u;
            pixel = seed >> 8;
        }
        testsupport::AllocationCount count;
        tap->Write(sound.data(), 51 * kMs);
        platform::record::AddFrame(pixels.data(), 320, 240, 320 * 4);
        if (frame > 0)
            allocations += count.Count();
    }
    return allocations;
}

// The lines that tell of an output that could not be written.
std::vector<std::string> FailureLines(const std::string& said)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = said.find('\n'); end != std::string::npos; start = end + 1, end = said.find('\n', start))
        if (said.compare(start, 28, "quorin: error: cannot write ") == 0)
            lines.push_back(said.substr(start, end - start));
    return lines;
}

// Records `frames` frames of noise to `path` with the fault switch `point`
// armed (its errno `code`, after `after` calls), and answers the lines that
// told of an output that could not be written.
std::vector<std::string> RecordThroughFault(const std::string& path, const char* point, long code, int after,
                                            int frames)
{
    platform::Options().recordFile = path;
    platform::Options().recordWidth = 320;
    platform::Options().recordHeight = 240;
    platform::faults::Scoped fault(point, code, after);
    testing::internal::CaptureStderr();
    RecordNoise(frames);
    platform::record::Finish();
    return FailureLines(testsupport::WithoutTimeStamps(testing::internal::GetCapturedStderr()));
}

TEST_F(RecordingFile, HooksAllocateNothingOnceRecording)
{
    platform::Options().recordFile = ScratchDirectory() + "/noise.mp4";
    EXPECT_EQ(RecordNoise(20), 0u);
    platform::record::Finish();
    EXPECT_EQ(ReadVideo(platform::Options().recordFile).video, 20);
}

TEST_F(RecordingFile, AFullDiskEndsTheVideoWithOneLineAndLeavesItPlayable)
{
    const std::string path = ScratchDirectory() + "/full.mp4";
    const std::vector<std::string> lines = RecordThroughFault(path, "record.Reserve", 28 /* ENOSPC */, 6, 40);
    EXPECT_TRUE(platform::OutputFailed());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find("quorin: error: cannot write " + path + ": No space left on device; the video ends after "), 0u)
        << lines[0];
    const Streams found = ReadVideo(path);
    EXPECT_GT(found.video, 0);
    EXPECT_LT(found.video, 40);
    EXPECT_TRUE(found.decodes);
}

TEST_F(RecordingFile, AFileThatCannotBeWrittenIsToldOnce)
{
    const std::string path = ScratchDirectory() + "/broken.mp4";
    const std::vector<std::string> lines = RecordThroughFault(path, "record.Write", 5 /* EIO */, 3, 20);
    EXPECT_TRUE(platform::OutputFailed());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "quorin: error: cannot write " + path + ": Input/output error");
}

// An encoder that cannot start (little memory, few processes) is told in one
// line naming it; the frames that follow go nowhere, and nothing is written.
TEST_F(RecordingFile, AnEncoderThatCannotStartIsToldOnceAndTheRunGoesOn)
{
    const std::string path = ScratchDirectory() + "/unstarted.mp4";
    const std::vector<std::string> lines = RecordThroughFault(path, "record.OpenEncoder", 1, 0, 30);
    EXPECT_TRUE(platform::OutputFailed());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "quorin: error: cannot write " + path + ": cannot start the libx264 encoder: Invalid argument");
    EXPECT_EQ(ReadVideo(path).video, 0);
}

} // namespace
