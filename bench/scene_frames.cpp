// The scene's costs on the headless runtime: start-up to the first frame
// (window, device, every asset, the events), and an interactive frame with
// the light-particle pool full.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/App.h"
#include "events/World.h"
#include "platform/com.h"
#include "platform/core/clock.h"
#include "platform/d3d/SoftwareDevice.h"
#include "platform/runtime.h"
#include "platform/startup.h"
#include "visuals/LightParticles.h"

namespace {

// A scratch directory holding the default assets, made the current one.
void EnterAssetDirectory()
{
    static bool entered = false;
    if (entered)
        return;
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/quorin-bench-XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    fs::copy(fs::path(QUORIN_SOURCE_DIR) / "data", fs::path(pattern) / "data");
    fs::current_path(pattern);
    entered = true;
}

void StartHeadless()
{
    platform::ResetRuntime();
    ResetFrameClock();
    platform::Options().headless = true;
    if (!platform::StartRuntime())
        std::abort();
    if (!platform::ComInitialized())
        CoInitialize(nullptr);
}

class Clock {
public:
    // Runs frames until `count` have run in all.
    void RunUntil(App& app, long count)
    {
        while (platform::FrameIndex() < count) {
            platform::clock::UseSimulatedClock(now);
            app.Tick();
            now += 51;
        }
    }

private:
    std::uint32_t now = 1000;
};

bool StartApp(App& app)
{
    if (!app.Init(nullptr, SW_SHOW))
        return false;
    SendMessageA(app.hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
    // The frames are what is measured, though nothing reads them.
    platform::d3d::AsSoftwareDevice(app.renderDevice.device)->KeepDrawing();
    return true;
}

void SceneStartupToFirstFrame(benchmark::State& state)
{
    EnterAssetDirectory();
    for (auto _ : state) {
        StartHeadless();
        App app;
        if (!StartApp(app)) {
            state.SkipWithError(app.StartupFailure().c_str());
            break;
        }
        Clock clock;
        clock.RunUntil(app, 1);
    }
    platform::ResetRuntime();
}
BENCHMARK(SceneStartupToFirstFrame)->Unit(benchmark::kMillisecond);

void SceneFrameWithEveryParticleAlive(benchmark::State& state)
{
    EnterAssetDirectory();
    StartHeadless();
    {
        App app;
        if (!StartApp(app)) {
            state.SkipWithError(app.StartupFailure().c_str());
            return;
        }
        Clock clock;
        clock.RunUntil(app, 49);  // past the title
        LightParticles& lights = *app.world->lightParticles;
        for (int i = 0; i < LightParticles::kPoolSize; ++i)
            lights.Spawn({float(40 + (i * 37) % 560), float(40 + (i * 53) % 400), 4.0f, 1, LightParticles::kAgeless});
        long frames = 49;
        for (auto _ : state)
            clock.RunUntil(app, ++frames);
    }
    platform::ResetRuntime();
}
BENCHMARK(SceneFrameWithEveryParticleAlive)->Unit(benchmark::kMillisecond);

} // namespace
