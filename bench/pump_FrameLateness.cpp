// How late frames begin when the loop sleeps between them, on the real
// clock: headless (argument 0) and in a window of the display named by
// DISPLAY (argument 1), 60 frames a run. Counters: the lateness of the
// frames after the first two (from the instant their millisecond came, in
// microseconds: median, 99th percentile, worst) and the loop's passes per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/runtime.h"
#include "platform/startup.h"
#include "tests/support/FramedWindow.h"

namespace {

class CountedWindow : public testsupport::FramedWindow {
public:
    void OnFrame() override
    {
        if (platform::FrameIndex() + 1 == kFrames)
            PostMessageA(hwnd, WM_CLOSE, 0, 0);
    }
    static constexpr long kFrames = 60;
};

void FrameLateness(benchmark::State& state)
{
    const bool windowed = state.range(0) == 1;
    if (windowed && !std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY");
        return;
    }
    std::vector<double> late;
    long passes = 0;
    for (auto _ : state) {
        platform::ResetRuntime();
        platform::Options().headless = !windowed;
        platform::Options().realtime = true;
        platform::Options().windowed = windowed;
        if (!platform::StartRuntime()) {
            state.SkipWithError("the runtime does not start");
            return;
        }
        CountedWindow window;
        window.Create(nullptr, SW_SHOW, "Quorin", "Quorin", 0, 640, 480);
        window.Run();
        for (std::size_t i = 2; i < window.lateness.size(); ++i)
            late.push_back(static_cast<double>(window.lateness[i]) / 1000.0);
        passes += window.passes;
        platform::ResetRuntime();
    }
    std::sort(late.begin(), late.end());
    if (late.empty())
        return;
    state.counters["late_median_us"] = late[late.size() / 2];
    state.counters["late_p99_us"] = late[late.size() * 99 / 100];
    state.counters["late_max_us"] = late.back();
    state.counters["passes_per_frame"] =
        static_cast<double>(passes) / static_cast<double>(state.iterations() * CountedWindow::kFrames);
}

} // namespace

BENCHMARK(FrameLateness)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
