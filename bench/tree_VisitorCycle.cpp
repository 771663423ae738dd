// A whole visitor cycle of the installation, headless: the demo voice wakes
// the tree, which listens, grows, shows, dissolves and rests; every frame is
// drawn by the software renderer. Reported as simulated frames per second of
// wall time (the piece needs 19.6, one frame per 51 ms).
#include <benchmark/benchmark.h>

#include "tests/support/AllocationCounter.h"
#include "bench/tree_BenchApp.h"
#include "events/World.h"
#include "tree/Tree.h"

namespace {

// Frames from the tree waiting to the tree waiting again after a visit.
long RunVisit(App& app)
{
    Tree& tree = *app.world->tree;
    long frames = 0;
    while (tree.state == Waiting && frames < 2000) {
        treebench::RunFrame(app);
        ++frames;
    }
    while (tree.state != Waiting && frames < 4000) {
        treebench::RunFrame(app);
        ++frames;
    }
    return frames;
}

void VisitorCycle(benchmark::State& state)
{
    App* app = treebench::StartedApp();
    if (!app) {
        state.SkipWithError("the installation did not start");
        return;
    }
    long frames = 0;
    long allocations = 0;
    for (auto _ : state) {
        const testsupport::AllocationCount count;
        frames += RunVisit(*app);
        allocations += static_cast<long>(count.Count());
    }
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["frames_per_visit"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.counters["allocations_per_visit"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

BENCHMARK(VisitorCycle)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
