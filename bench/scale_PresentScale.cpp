// What showing a whole frame on the venue's screen costs: the 640 x 480
// picture scaled to the largest 4:3 area of a 1920 x 1080 screen
// (1440 x 1080) and of a 3840 x 2160 one (2880 x 2160), every tile of it,
// on 1, 2 and 4 threads as the renderer lends them.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/render/WorkerPool.h"
#include "platform/scale/Scaler.h"
#include "tests/support/ScaleReference.h"

namespace {

void PresentScale(benchmark::State& state, int width, int height, int threads)
{
    const scaletest::Picture frame = scaletest::TestPattern(640, 480, 1);
    platform::scale::Scaler scaler;
    scaler.Configure(640, 480, width, height);
    platform::scale::TileSet tiles;
    tiles.Resize(scaler.TileRows(), scaler.TileColumns());
    tiles.MarkAll();
    std::vector<std::uint32_t> screen(static_cast<std::size_t>(width) * height);
    auto pool = std::make_unique<platform::render::WorkerPool>(threads);
    for (auto _ : state) {
        scaler.Scale(frame.pixels.data(), 640 * 4, screen.data(), width * 4, tiles, pool.get());
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    state.counters["Mpixels/s"] =
        benchmark::Counter(static_cast<double>(width) * height / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

const bool registered = [] {
    for (const auto& [width, height] : {std::pair{1440, 1080}, std::pair{2880, 2160}})
        for (int threads : {1, 2, 4})
            benchmark::RegisterBenchmark(
                ("PresentScale/" + std::to_string(width) + "x" + std::to_string(height) + "/" + std::to_string(threads))
                    .c_str(),
                PresentScale, width, height, threads)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    return true;
}();

} // namespace
