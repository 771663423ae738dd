// The graphics layer's costs: a floating image's upload of a received
// picture (a frame step), loading a file texture with its mip chain (start-up),
// and the device's state calls that every drawer makes many times a frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "graphics/RenderDevice.h"
#include "graphics/Texture.h"
#include "platform/d3dx9.h"
#include "platform/runtime.h"
#include "platform/startup.h"
#include "platform/user.h"

namespace {

LRESULT DropMessages(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A headless runtime with one window and a render device on it, made anew for each benchmark
// function so that no device state carries over from another.
struct HeadlessDevice {
    HeadlessDevice()
    {
        // The runtime is reset before the headless option is set and started after it, and the
        // window has to exist before Init can take its handle.
        platform::ResetRuntime();
        platform::Options().headless = true;
        platform::StartRuntime();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DropMessages;
        windowClass.lpszClassName = "GraphicsBench";
        RegisterClassA(&windowClass);
        hwnd = CreateWindowExA(0, "GraphicsBench", "GraphicsBench", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                               nullptr, nullptr);
        renderDevice.Init(hwnd, 640, 480, false);
    }
    ~HeadlessDevice()
    {
        // Released by hand because the member's own destructor runs after this body, when the
        // runtime has already been reset.
        renderDevice.ReleaseAll();
        platform::ResetRuntime();
    }

    HWND hwnd = nullptr;
    RenderDevice renderDevice;
};

// A 24-bit bitmap of `side` x `side` with a gradient, written to a scratch file.
std::string WriteGradientBmp(int side)
{
    // Bitmap rows are padded to a multiple of 4 bytes: a side of 5 needs 15 bytes and takes 16,
    // while 256 needs 768 and takes no padding.
    const std::size_t stride = (static_cast<std::size_t>(side) * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> file(54 + stride * side, 0);
    // Writes the value lowest byte first, as the bitmap format requires, whatever the byte order
    // of the machine.
    auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size()));
    // Pixels start at 54, after the 14-byte file header and the 40-byte info header. Fields not
    // set here stay 0, which for the compression field means plain uncompressed pixels.
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(side));
    put32(22, static_cast<std::uint32_t>(side));
    file[26] = 1;
    file[28] = 24;
    // x counts bytes, not pixels, so the three channels of a pixel differ. The cast keeps the low
    // 8 bits: x = 300 and y = 1 give 301, stored as 45.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side * 3; ++x)
            file[54 + y * stride + x] = static_cast<std::uint8_t>(x ^ y);
    const std::string path = "/tmp/quorin-bench-gradient-" + std::to_string(side) + ".bmp";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
    return path;
}

void BM_UploadPicture(benchmark::State& state)
{
    HeadlessDevice headless;
    HDC dc = nullptr;
    headless.renderDevice.backBuffer->GetDC(&dc);
    // Declared after `headless`, so the texture is destroyed while the device still exists.
    Texture texture;
    texture.CreateDynamic(dc, headless.renderDevice.device, 128, 128);
    for (auto _ : state)
        benchmark::DoNotOptimize(texture.Upload(headless.renderDevice.device, 0, 0, 128, 128));
    headless.renderDevice.backBuffer->ReleaseDC(dc);
    // One upload counts as 128 x 128 = 16384 items, so the reported rate is in texels.
    state.SetItemsProcessed(state.iterations() * 128 * 128);
}
BENCHMARK(BM_UploadPicture);

void BM_LoadFileTextureWithMipChain(benchmark::State& state)
{
    HeadlessDevice headless;
    const std::string path = WriteGradientBmp(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Made inside the loop so that each pass loads into a fresh texture; its destruction is
        // therefore part of the time measured.
        Texture texture;
        benchmark::DoNotOptimize(texture.LoadFromFile(headless.renderDevice.device, path.c_str()));
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_LoadFileTextureWithMipChain)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);

void BM_StateCalls(benchmark::State& state)
{
    HeadlessDevice headless;
    IDirect3DDevice9* device = headless.renderDevice.device;
    D3DMATRIX world{};
    world._11 = world._22 = world._33 = world._44 = 1.0f;
    // The values never change, so after the first pass the calls set what is already set.
    for (auto _ : state) {
        device->SetTransform(D3DTS_WORLD, &world);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetFVF(0x152);
    }
    // Four calls a pass, so the rate is per single call, averaged over the four kinds.
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_StateCalls);

} // namespace
