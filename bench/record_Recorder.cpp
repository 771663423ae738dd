// The video of a run, in its two halves: what the frame path pays (a frame
// and its 51 ms of sound copied into the queue, and taken out again as the
// worker would) and what the encoding worker needs per frame (H.264 and AAC
// of a 640 x 480 picture that changes every frame, into an MP4 file).
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/log.h>
}

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/AllocationCounter.h"
#include "platform/record/module/Container.h"
#include "platform/record/module/Queue.h"
#include "platform/record/module/Timeline.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kSoundFrames = 51 * platform::record::kSoundFramesPerMs;

std::string ScratchVideo()
{
    return "/tmp/quorin-bench-" + std::to_string(getpid()) + ".mp4";
}

// A glow that drifts over a dark ground, as the piece mostly looks.
void Paint(std::vector<std::uint32_t>& pixels, int frame)
{
    const float cx = 320.0f + 200.0f * std::sin(static_cast<float>(frame) * 0.05f);
    const float cy = 240.0f + 120.0f * std::cos(static_cast<float>(frame) * 0.07f);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float dx = static_cast<float>(x) - cx;
            const float dy = static_cast<float>(y) - cy;
            const float glow = 255.0f / (1.0f + (dx * dx + dy * dy) * 0.0005f);
            const auto level = static_cast<std::uint32_t>(glow);
            pixels[static_cast<std::size_t>(y) * kWidth + x] = (level << 16) | ((level * 3 / 4) << 8) | (y / 8);
        }
}

std::vector<std::int16_t> Tone()
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(kSoundFrames) * 2);
    for (int i = 0; i < kSoundFrames; ++i)
        samples[2 * i] = samples[2 * i + 1] = static_cast<std::int16_t>(8000.0 * std::sin(i * 0.0577));
    return samples;
}

void RecordFramePath(benchmark::State& state)
{
    platform::record::Queue queue;
    queue.Init(8, 240, 1024);
    std::vector<std::uint32_t> pixels(kWidth * kHeight);
    Paint(pixels, 0);
    const std::vector<std::int16_t> sound = Tone();
    // The first frame sets the queue's slots up.
    queue.PushFrame(pixels.data(), kWidth, kHeight, kWidth * 4, 0, false);
    queue.Release(queue.Pop());
    std::int64_t soundDone = 0;
    std::uint32_t clock = 51;
    long allocations = 0;
    for (auto _ : state) {
        const testsupport::AllocationCount count;
        queue.PushSound(0, soundDone, sound.data(), kSoundFrames, false);
        queue.PushFrame(pixels.data(), kWidth, kHeight, kWidth * 4, clock, false);
        allocations += static_cast<long>(count.Count());
        soundDone += kSoundFrames;
        clock += 51;
        // The worker's side, to make room again.
        for (int items = 0; items < 4; ++items) {
            const platform::record::Queue::Item item = queue.Pop();
            queue.Release(item);
            if (item.kind == platform::record::Queue::Kind::Frame)
                break;
        }
    }
    state.counters["allocations_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

void RecordEncode(benchmark::State& state)
{
    const std::string path = ScratchVideo();
    av_log_set_level(AV_LOG_QUIET);
    platform::record::Container video;
    if (!video.Open(path, kWidth, kHeight, kWidth, kHeight)) {
        state.SkipWithError(video.Error().c_str());
        return;
    }
    std::vector<std::uint32_t> pixels(kWidth * kHeight);
    const std::vector<std::int16_t> sound = Tone();
    const int packet = video.SoundPacketFrames();
    std::int64_t start = 0;
    long soundDone = 0;
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Paint(pixels, frame++);
        state.ResumeTiming();
        video.WriteFrame(pixels.data(), kWidth * 4, start, 51);
        start += 51;
        for (; soundDone + packet <= start * platform::record::kSoundFramesPerMs; soundDone += packet)
            video.WriteSound(sound.data(), packet);
    }
    video.Finish();
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    unlink(path.c_str());
}

BENCHMARK(RecordFramePath)->Unit(benchmark::kMicrosecond);
BENCHMARK(RecordEncode)->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace
