// What --dump costs: headless frames of the demo voice with and without
// dumping (wall time per frame on the frame path, the encoders running
// beside it), and the encoding of one of those frames at the settings worth
// choosing between (time and bytes per frame).
#include <benchmark/benchmark.h>

#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/App.h"
#include "platform/com.h"
#include "platform/core/clock.h"
#include "platform/image/Image.h"
#include "platform/output/FrameOutput.h"
#include "platform/output/PngFile.h"
#include "platform/runtime.h"
#include "platform/startup.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder with the default assets, the current one from then on.
const fs::path& ScratchFolder()
{
    static const fs::path folder = [] {
        char pattern[] = "/tmp/quorin-bench-dump-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        fs::copy(fs::path(QUORIN_SOURCE_DIR) / "data", fs::path(pattern) / "data");
        fs::current_path(pattern);
        return fs::path(pattern);
    }();
    return folder;
}

// Runs the demo voice headless for frames [0, `frames`), the timed part
// being frames [`from`, `frames`) one per iteration.
void DemoFrames(benchmark::State& state, const std::string& dumpDir)
{
    ScratchFolder();
    platform::ResetRuntime();
    ResetFrameClock();
    platform::Options().headless = true;
    platform::Options().threads = 1;
    platform::Options().voiceFile = QUORIN_SOURCE_DIR "/examples/voice.wav";
    platform::Options().dumpDir = dumpDir;
    if (!platform::StartRuntime())
        std::abort();
    if (!platform::ComInitialized())
        CoInitialize(nullptr);
    {
        App app;
        if (!app.Init(nullptr, SW_SHOW)) {
            state.SkipWithError(app.StartupFailure().c_str());
            return;
        }
        SendMessageA(app.hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
        std::uint32_t now = 1000;
        for (auto _ : state) {
            const long next = platform::FrameIndex() + 1;
            while (platform::FrameIndex() < next) {
                platform::clock::UseSimulatedClock(now);
                app.Tick();
                now += 51;
            }
        }
        // The last few frames (as many as the writer has slots) are still
        // being written when the timing ends; 300 frames make that small.
        platform::render::FinishFrameOutputs();
    }
    platform::ResetRuntime();
}

void DemoFrameWithoutDump(benchmark::State& state)
{
    DemoFrames(state, "");
}

void DemoFrameDumped(benchmark::State& state)
{
    DemoFrames(state, (ScratchFolder() / "frames").string());
}

// Frame 100 of the demo (the tree listening, pictures on the ground), as
// the program dumps it.
const platform::image::Image& RealFrame()
{
    static const platform::image::Image frame = [] {
        const fs::path dir = ScratchFolder() / "one-frame";
        platform::ResetRuntime();
        ResetFrameClock();
        platform::Options().headless = true;
        platform::Options().voiceFile = QUORIN_SOURCE_DIR "/examples/voice.wav";
        platform::Options().frames = 101;
        platform::Options().dumpDir = dir.string();
        if (!platform::StartRuntime())
            std::abort();
        if (!platform::ComInitialized())
            CoInitialize(nullptr);
        {
            App app;
            if (app.Init(nullptr, SW_SHOW))
                app.Run();
        }
        platform::ResetRuntime();
        std::ifstream file(dir / "frame-000100.png", std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
        platform::image::Image image;
        if (!platform::image::DecodePng(bytes.data(), bytes.size(), &image))
            std::abort();
        return image;
    }();
    return frame;
}

void EncodeFrame(benchmark::State& state)
{
    const platform::image::Image& frame = RealFrame();
    const platform::render::PngSettings settings{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    std::vector<std::uint8_t> png;
    std::string error;
    for (auto _ : state)
        platform::render::EncodePng(frame.pixels.data(), frame.width, frame.height, frame.width * 4, settings, &png,
                                    &error);
    state.counters["bytes"] = static_cast<double>(png.size());
}

} // namespace

BENCHMARK(DemoFrameWithoutDump)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DemoFrameDumped)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();
// Level, filters: the frames' choice, then its neighbours and libpng's default (level 6, adaptive filters).
BENCHMARK(EncodeFrame)
    ->ArgsProduct({{1, 2, 3, 6}, {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_PAETH, PNG_ALL_FILTERS}})
    ->Unit(benchmark::kMillisecond);
