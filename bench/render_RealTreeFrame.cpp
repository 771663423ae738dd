// The heaviest frame the installation really draws, frame 320 of the demo
// voice (the tree grown whole, just before it dissolves), recorded through
// the device as the scene's code makes it, with the states the frames
// before it left, and replayed into a software device on 1 to 8 renderer
// threads. The clear colour changes from frame to
// frame, so a frame is never the repeat of the one before. Heap allocations
// while frames run are reported per frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/App.h"
#include "bench/render_RealTreeFrame.h"
#include "bench/tree_BenchApp.h"
#include "platform/com.h"
#include "platform/d3d/SoftwareDevice.h"
#include "platform/output/PngFile.h"
#include "platform/runtime.h"
#include "platform/startup.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/DeviceParameters.h"

namespace treebench {

// Recorded by an App of its own before the bench app starts, and gone when
// the benchmarks run.
const rendertest::RecordedFrame& HeaviestFrame()
{
    static const rendertest::RecordedFrame heaviest = [] {
        rendertest::RecordedFrame frame;
        platform::ResetRuntime();
        ResetFrameClock();
        platform::Options().headless = true;
        if (EnterScratchFolder() && platform::StartRuntime()) {
            CoInitialize(nullptr);
            frame = rendertest::RecordDemoVoiceFrame(320);
            CoUninitialize();
        }
        platform::ResetRuntime();
        ResetFrameClock();
        return frame;
    }();
    return heaviest;
}

void WritePictureIfAsked(const std::string& name, const std::vector<std::uint32_t>& pixels)
{
    const char* folder = std::getenv("QUORIN_BENCH_DUMP");
    if (!folder || !*folder)
        return;
    const std::string path = std::string(folder) + "/" + name + ".png";
    std::string reason;
    if (pixels.size() != 640u * 480u)
        std::fprintf(stderr, "%s: no picture to write\n", path.c_str());
    else if (!platform::render::WritePng(path, pixels.data(), 640, 480, 640 * 4, &reason))
        std::fprintf(stderr, "%s: %s\n", path.c_str(), reason.c_str());
}

} // namespace treebench

namespace {

// A software device of its own, on `threads` renderer threads, with the frame's textures.
class SoftwareReplay {
public:
    explicit SoftwareReplay(int threads)
    {
        // The bench app starts first: the runtime is its.
        const rendertest::RecordedFrame& frame = treebench::HeaviestFrame();
        platform::Options().threads = threads;
        direct3d = Direct3DCreate9(31);
        D3DPRESENT_PARAMETERS params = testsupport::BackBufferParameters(640, 480);
        params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        if (!direct3d || FAILED(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                                       &params, &device)))
            return;
        platform::d3d::AsSoftwareDevice(device)->KeepDrawing();
        replay = std::make_unique<rendertest::FrameReplay>(frame, device);
    }

    ~SoftwareReplay()
    {
        replay.reset();
        if (device)
            device->Release();
        if (direct3d)
            direct3d->Release();
    }

    bool Ready() const { return replay && replay->Ready() && treebench::HeaviestFrame().draws > 0; }

    // The frame again; the clear colour changes with `frame`'s parity.
    void Draw(long frame) { replay->Draw(0xFF000000u | static_cast<D3DCOLOR>(frame & 1)); }

private:
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    std::unique_ptr<rendertest::FrameReplay> replay;
};

void RealTreeFrame(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    SoftwareReplay replay(threads);
    if (!replay.Ready()) {
        state.SkipWithError("the frame could not be recorded or replayed");
        return;
    }
    long frame = 0;
    // The first frames size the renderer's buffers; the rest must not allocate.
    for (; frame < 3; ++frame)
        replay.Draw(frame);
    const testsupport::AllocationCount count;
    const long first = frame;
    for (auto _ : state)
        replay.Draw(frame++);
    const rendertest::RecordedFrame& recorded = treebench::HeaviestFrame();
    state.counters["allocs_per_frame"] = static_cast<double>(count.Count()) / (frame - first);
    state.counters["draws"] = recorded.draws;
    state.counters["triangles"] = static_cast<double>(recorded.triangles);
    treebench::WritePictureIfAsked("RealTreeFrame", rendertest::ReplayedPicture(recorded, threads));
}

BENCHMARK(RealTreeFrame)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
