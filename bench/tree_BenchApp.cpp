#include "bench/tree_BenchApp.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/com.h"
#include "platform/core/clock.h"
#include "platform/d3d/SoftwareDevice.h"
#include "platform/runtime.h"
#include "platform/startup.h"

namespace treebench {

bool EnterScratchFolder()
{
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/quorin-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return false;
    std::error_code error;
    fs::copy(fs::path(QUORIN_SOURCE_DIR) / "data", fs::path(pattern) / "data", error);
    fs::current_path(pattern, error);
    return !error;
}

namespace {

std::uint32_t now = 1000;

// Two renderer threads, the machine the frame time is promised for, unless
// QUORIN_BENCH_THREADS asks for another count.
int RendererThreads()
{
    const char* value = std::getenv("QUORIN_BENCH_THREADS");
    const int threads = value ? std::atoi(value) : 0;
    return threads > 0 ? threads : 2;
}

App* Start()
{
    if (!EnterScratchFolder())
        return nullptr;
    platform::Options().headless = true;
    platform::Options().voiceFile = QUORIN_SOURCE_DIR "/examples/voice.wav";
    platform::Options().voiceRepeat = 18.0;
    platform::Options().threads = RendererThreads();
    if (!platform::StartRuntime())
        return nullptr;
    CoInitialize(nullptr);
    // The App lives until the process ends and is never destroyed: the
    // program-lifetime World and the layer's own state go at exit in an order
    // of their own, and the benchmarks leave nothing to save.
    App* app = new App;
    if (!app->Init(nullptr, SW_SHOW))
        return nullptr;
    SendMessageA(app->hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
    // The frames are what is measured, though nothing reads them.
    platform::d3d::AsSoftwareDevice(app->renderDevice.device)->KeepDrawing();
    platform::clock::UseSimulatedClock(now);
    app->Tick();
    return app;
}

} // namespace

App* StartedApp()
{
    static App* app = Start();
    return app;
}

void RunFrame(App& app)
{
    now += 51;
    platform::clock::UseSimulatedClock(now);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
    app.Tick();
}

} // namespace treebench
