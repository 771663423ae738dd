// What pictures cost on the application's thread: one pass of the pump with
// the link's sockets selected, taking in one picture, starting a floating
// image with it and drawing the images in flight; and the image server's
// decoding (whole, and shrunk as the server asks) and scaling of a photo.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/RenderDevice.h"
#include "network/PeerLink.h"
#include "platform/runtime.h"
#include "platform/startup.h"
#include "platform/user.h"
#include "tools/imageserver/PictureReader.h"
#include "visuals/FloatingImageField.h"
#include "tests/support/JpegWriter.h"

namespace {

LRESULT DropMessages(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND StartHeadless()
{
    platform::ResetRuntime();
    platform::Options().headless = true;
    platform::StartRuntime();
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DropMessages;
    windowClass.lpszClassName = "NetworkBench";
    RegisterClassA(&windowClass);
    return CreateWindowExA(0, "NetworkBench", "NetworkBench", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                           nullptr);
}

// A pass of the loop that finds nothing: what the link adds to every pass.
void BM_IdlePumpPassWithLink(benchmark::State& state)
{
    const HWND window = StartHeadless();
    PeerLink link;
    link.Start(window, kRoleClient, "127.0.0.1", 9);
    MSG msg;
    for (auto _ : state) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    platform::ResetRuntime();
}
BENCHMARK(BM_IdlePumpPassWithLink);

// One 49152-byte datagram sent on loopback and taken in by the link.
void BM_ReceivePicture(benchmark::State& state)
{
    const HWND window = StartHeadless();
    PeerLink link;
    link.Start(window, kRoleClient, "127.0.0.1", 9);
    sockaddr_in local{};
    int length = sizeof local;
    const SOCKET sender = socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in to = [&] {
        // The link's socket gets its port from its first send.
        const BYTE hello[4] = {0xFE, 0xFF, 0, 0};
        sendto(link.udp.socket, reinterpret_cast<const char*>(hello), 4, 0,
               reinterpret_cast<const sockaddr*>(&link.slots[0].address), sizeof link.slots[0].address);
        getsockname(link.udp.socket, reinterpret_cast<sockaddr*>(&local), &length);
        local.sin_addr.s_addr = inet_addr("127.0.0.1");
        return local;
    }();
    std::vector<char> picture(kPictureBytes, 7);
    for (auto _ : state) {
        sendto(sender, picture.data(), kPictureBytes, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        link.OnUdpRead(window, link.udp.socket, FD_READ);
    }
    state.SetBytesProcessed(state.iterations() * kPictureBytes);
    closesocket(sender);
    platform::ResetRuntime();
}
BENCHMARK(BM_ReceivePicture);

// A field on the layer's own device, with `active` images in flight spread
// over the screen as they are in a steady stream (one every 19 frames).
struct FieldOnDevice {
    explicit FieldOnDevice(int active)
    {
        const HWND window = StartHeadless();
        if (!renderDevice.Init(window, 640, 480, false))
            std::abort();
        IDirect3DSurface9* backBuffer = renderDevice.backBuffer;
        HDC dc = nullptr;
        if (FAILED(backBuffer->GetDC(&dc)) || !field.Init(dc, &renderDevice, 640, 480))
            std::abort();
        backBuffer->ReleaseDC(dc);
        std::vector<BYTE> picture(kPictureBytes, 0x80);
        for (int i = 0; i < active; ++i) {
            field.images[i].Start(renderDevice.device, picture.data());
            field.images[i].drawPosition.y = -120.0f + 76.0f * i;
        }
    }
    ~FieldOnDevice()
    {
        field.Release();
        renderDevice.ReleaseAll();
        platform::ResetRuntime();
    }

    RenderDevice renderDevice;
    FloatingImageField field;
};

void BM_StartFloatingImage(benchmark::State& state)
{
    FieldOnDevice scene(0);
    std::vector<BYTE> picture(kPictureBytes, 0x40);
    FloatingImage& image = scene.field.images[0];
    for (auto _ : state) {
        image.active = 0;
        image.Start(scene.renderDevice.device, picture.data());
    }
}
BENCHMARK(BM_StartFloatingImage);

// A frame of floating images alone, presented (which waits for the
// rasteriser); with 0 images it is the frame's fixed cost.
void BM_DrawFloatingImagesInFlight(benchmark::State& state)
{
    FieldOnDevice scene(static_cast<int>(state.range(0)));
    IDirect3DDevice9* device = scene.renderDevice.device;
    for (auto _ : state) {
        device->BeginScene();
        scene.field.Draw(device);
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
}
BENCHMARK(BM_DrawFloatingImagesInFlight)->Arg(0)->Arg(8);

void BM_ScalePhotoToPicture(benchmark::State& state)
{
    platform::image::Image photo{1600, 1200, false, std::vector<std::uint32_t>(1600 * 1200)};
    for (std::size_t i = 0; i < photo.pixels.size(); ++i)
        photo.pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x1F3D5B);
    for (auto _ : state)
        benchmark::DoNotOptimize(ToPicture(photo));
}
BENCHMARK(BM_ScalePhotoToPicture);

// A 1600 x 1200 photo-like JPEG (smooth colours with fine detail).
std::vector<std::uint8_t> PhotoJpeg()
{
    return testsupport::EncodeJpeg(1600, 1200, 90, [](int y, std::uint8_t* rgb) {
        for (int x = 0; x < 1600; ++x) {
            rgb[x * 3] = static_cast<std::uint8_t>(x / 7 + (x * y) % 13);
            rgb[x * 3 + 1] = static_cast<std::uint8_t>(y / 5 + (x ^ y) % 11);
            rgb[x * 3 + 2] = static_cast<std::uint8_t>((x + y) / 11);
        }
    });
}

// Argument: the least side the decoder may shrink to (0: whole size).
void BM_DecodePhotoJpeg(benchmark::State& state)
{
    const std::vector<std::uint8_t> jpeg = PhotoJpeg();
    for (auto _ : state) {
        platform::image::Image image;
        platform::image::DecodeJpeg(jpeg.data(), jpeg.size(), &image, nullptr, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(ToPicture(image));
    }
}
BENCHMARK(BM_DecodePhotoJpeg)->Arg(0)->Arg(kPictureSide)->Unit(benchmark::kMillisecond);

} // namespace
