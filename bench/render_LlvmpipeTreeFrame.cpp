// The real frame of RealTreeFrame drawn by Mesa's llvmpipe through OpenGL 3.3
// core (LP_NUM_THREADS = the argument), timed up to glFinish, with the
// clear colour changing as there. Its time divided by RealTreeFrame's at the
// same thread count is how far the software renderer is ahead.
#include <benchmark/benchmark.h>

#include <dirent.h>

#include "bench/render_RealTreeFrame.h"
#include "tests/support/GlPeer.h"

namespace {

// The threads llvmpipe started, as the process lists them.
int LlvmpipeThreads()
{
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return 0;
    while (dirent* entry = readdir(tasks)) {
        char path[300], name[32] = {};
        std::snprintf(path, sizeof path, "/proc/self/task/%s/comm", entry->d_name);
        if (FILE* f = std::fopen(path, "r")) {
            if (std::fgets(name, sizeof name, f) && std::string(name).rfind("llvmpipe", 0) == 0)
                ++count;
            std::fclose(f);
        }
    }
    closedir(tasks);
    return count;
}

void LlvmpipeTreeFrame(benchmark::State& state)
{
    const rendertest::RecordedFrame& frame = treebench::HeaviestFrame();
    rendertest::GlPeer peer;
    if (frame.draws == 0 || !peer.Init(static_cast<int>(state.range(0)), frame)) {
        state.SkipWithError(("no llvmpipe: " + peer.Failure()).c_str());
        return;
    }
    long n = 0;
    for (; n < 3; ++n)
        peer.Draw(0xFF000000u | static_cast<std::uint32_t>(n & 1));
    for (auto _ : state)
        peer.Draw(0xFF000000u | static_cast<std::uint32_t>(n++ & 1));
    state.counters["draws"] = frame.draws;
    state.counters["llvmpipe_threads"] = LlvmpipeThreads();
    state.SetLabel(peer.RendererName());
    treebench::WritePictureIfAsked("LlvmpipeTreeFrame", peer.Pixels());
}

BENCHMARK(LlvmpipeTreeFrame)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
