#include "app/App.h"

#include <chrono>
#include <cstdio>
#include <new>

#include "app/CommandLine.h"
#include "app/Configuration.h"
#include "app/StatusFacts.h"
#include "audio/VoiceMemory.h"
#include "events/EventManager.h"
#include "events/World.h"
#include "network/PeerLink.h"
#include "tree/Tree.h"
#include "visuals/FloatingImageField.h"
#include "platform/log.h"
#include "platform/multimedia.h"
#include "platform/runtime.h"
#include "platform/startup.h"

namespace {

// The process-wide frame clock.
bool frameClockStarted = false;
DWORD lastTime = 0;
DWORD frameStart = 0;

} // namespace

void ResetFrameClock()
{
    frameClockStarted = false;
    lastTime = 0;
    frameStart = 0;
}

App::App() : width(0), height(0), running(1), framePeriod(0), world(nullptr), floatingImages(nullptr) {}

App::~App()
{
    Shutdown();
}

bool App::Fail(const char* step)
{
    const std::string& detail = platform::LastFailure();
    startupFailure = detail.empty() ? std::string(step) + " failed" : std::string(step) + ": " + detail;
    return false;
}

bool App::Init(HINSTANCE instance, int cmdShow)
{
    platform::ClearFailure();
    startupFailure.clear();
    if (!StartStatus())
        return false;
    const int fullScreen = platform::Options().windowed ? 0 : 1;
    if (!Create(instance, cmdShow, "Quorin", "Quorin", fullScreen, 640, 480))
        return Fail("creating the window");
    width = 640;
    height = 480;
    if (!renderDevice.Init(hwnd, 640, 480, false))
        return Fail("creating the render device");
    if (!musicPlayer.Init(hwnd))
        return Fail("starting the music player");
    framePeriod = 50;
    world = &TheWorld();
    if (!world->Init(this, width, height))
        return Fail("building the world");
    if (!StartFloatingImages())
        return Fail("creating the floating images");
    if (!TheEventManager().Init(this))
        return Fail("starting the events");
    waveCapture.Open(hwnd);
    return StartNetwork();
}

// The status page comes first, so that a port that cannot be taken ends
// the start before any device is opened.
bool App::StartStatus()
{
    const std::string& where = platform::Options().status;
    if (where.empty())
        return true;
    platform::http::Endpoint endpoint;
    std::string error;
    if (!platform::http::ParseEndpoint(where, &endpoint, &error) || !status.Start(endpoint, VersionNumber(), &error)) {
        startupFailure = "starting the status page: " + error;
        return false;
    }
    statusRecorder.Start(platform::log::NowMs(), platform::Options().threads);
    platform::log::Info("status page: listening on %s", status.Where().c_str());
    return true;
}

void App::PublishStatus(DWORD frameBegan)
{
    if (!status.Started())
        return;
    statusRecorder.Frame(GatherFrameFacts(*this, frameBegan));
    status.Publish(statusRecorder.Snapshot());
}

// The images' textures are made with a device context of the back buffer,
// which goes back whether or not they could be made.
bool App::StartFloatingImages()
{
    HDC dc = nullptr;
    if (!renderDevice.backBuffer || FAILED(renderDevice.backBuffer->GetDC(&dc)))
        return false;
    floatingImages = &TheFloatingImageField();
    const bool made = floatingImages->Init(dc, &renderDevice, width, height);
    renderDevice.backBuffer->ReleaseDC(dc);
    return made;
}

// The network link is optional: without the configuration file the program
// runs without one, and nothing that goes wrong while reading it stops the
// program.
bool App::StartNetwork()
{
    std::FILE* file = OpenPeerConfiguration();
    if (!file)
        return true;
    bool started = true;
    try {
        PeerConfiguration configuration = DefaultPeerConfiguration();
        ReadPeerConfiguration(file, configuration);
        peerLink.reset(new (std::nothrow) PeerLink);
        if (peerLink)
            peerLink->reconnect = platform::Options().reconnect;
        started = peerLink && peerLink->Start(hwnd, kRoleClient, configuration.address, configuration.port);
    } catch (...) {
        // A link that threw midway is half made: the program goes on
        // without one, as without the file.
        peerLink.reset();
        platform::log::Error("image link: starting it failed, running without pictures");
        started = true;
    }
    std::fclose(file);
    return started ? true : Fail("starting the network link");
}

void App::Tick()
{
    SetCursor(nullptr);
    if (!frameClockStarted) {
        frameClockStarted = true;
        lastTime = timeGetTime();
        frameStart = lastTime;
    }
    const DWORD now = timeGetTime();
    lastTime = now;
    if (peerLink)
        peerLink->Poll(now);
    if (static_cast<DWORD>(now - frameStart) <= framePeriod)
        return;
    platform::FrameBegin();
    const auto begun = std::chrono::steady_clock::now();
    TheEventManager().RunFrame();
    const auto cost = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begun);
    frameStats.Add(now, cost.count(), framePeriod);
    PublishStatus(now);
    platform::FrameEnd();
    frameStart = lastTime;
}

LRESULT App::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (peerLink)
        peerLink->OnMessage(window, message, wParam, lParam);
    switch (message) {
    case WM_ACTIVATEAPP:
    case WM_ACTIVATE:
        active = wParam != 0 ? 1 : 0;
        break;
    case WM_DESTROY:
        Shutdown();
        PostQuitMessage(0);
        break;
    case MM_WIM_DATA:
        HandleCaptureBlock(reinterpret_cast<WAVEHDR*>(lParam));
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The voice memory keeps the blocks that arrive while the tree listens.
void App::HandleCaptureBlock(WAVEHDR* header)
{
    if (world && world->voiceMemory)
        waveCapture.HandleBlock(header, world->samples, *world->voiceMemory,
                                world->tree && world->tree->state == Listening);
}

void App::OnLoopEnd() {}

void App::Shutdown()
{
    running = 0;
    status.Stop();
    peerLink.reset();
    if (world)
        world->Teardown();
    musicPlayer.Release();
}
