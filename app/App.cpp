#include "app/App.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <new>
#include <vector>

#include "app/CommandLine.h"
#include "app/Configuration.h"
#include "app/StatusFacts.h"
#include "audio/VoiceMemory.h"
#include "events/EventManager.h"
#include "events/World.h"
#include "network/PeerLink.h"
#include "tree/Tree.h"
#include "visuals/FloatingImageField.h"
#include "platform/files.h"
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
    // Returns false so that Init can report and leave in one statement; the platform's detail,
    // when there is one, follows the step's name.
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
    std::string hoursError;
    if (!venueHours.Init(this, platform::Options().hours, &hoursError)) {
        platform::NoteFailure(hoursError);
        return Fail("reading the opening hours");
    }
    // Closed, the microphone stays shut until the opening.
    if (venueHours.Open())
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

void App::PublishStatus(DWORD frameBegan, DWORD period)
{
    if (!status.Started())
        return;
    statusRecorder.Frame(GatherFrameFacts(*this, frameBegan, period));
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
    if (!file) {
        // A file that is there and cannot be read is told by the opening.
        if (errno == ENOENT)
            platform::log::Info("no image server: no settings file %s",
                                platform::DescribeReadPath("data\\theStrings.ini").c_str());
        return true;
    }
    bool started = true;
    try {
        PeerConfiguration configuration = DefaultPeerConfiguration();
        std::vector<ConfigurationNote> notes;
        ReadPeerConfiguration(file, configuration, &notes);
        LogConfigurationNotes(platform::MapSystemPath("data\\theStrings.ini"), notes);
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
    const DWORD period = venueHours.Resting() ? VenueHours::kRestingFramePeriodMs : framePeriod;
    if (static_cast<DWORD>(now - frameStart) <= period)
        return;
    lateFrames.Begin(now, frameStart, period);
    venueHours.BeforeFrame();
    platform::FrameBegin();
    const bool paused = !(running && active);
    const auto begun = std::chrono::steady_clock::now();
    TheEventManager().RunFrame();
    ForgetVoicesAtCycleEnd();
    const auto cost = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begun);
    if (paused)
        frameStats.AddPaused(now, period);
    else
        frameStats.Add(now, cost.count(), period);
    PublishStatus(now, period);
    platform::FrameEnd();
    frameStart = lastTime;
    if (venueHours.Resting())
        platform::HoldFramesUntil(frameStart + VenueHours::kRestingFramePeriodMs + 1);
}

LRESULT App::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (peerLink)
        peerLink->OnMessage(window, message, wParam, lParam);
    switch (message) {
    case WM_ACTIVATEAPP:
    case WM_ACTIVATE:
        OnActivation(wParam != 0);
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

// The voice memory keeps the blocks that arrive while the tree listens; a
// waiting tree's blocks tell whether the microphone is set too low.
void App::HandleCaptureBlock(WAVEHDR* header)
{
    if (!world || !world->voiceMemory)
        return;
    waveCapture.HandleBlock(header, world->samples, *world->voiceMemory,
                            world->tree && world->tree->state == Listening);
    if (world->tree && world->tree->state == Waiting)
        quietVoiceHint.Heard(timeGetTime(), BlockPeak(world->samples, WaveCapture::kBufferBytes / 2));
}

// The piece pauses while another window has the focus; with --keep-running
// it goes on. Either way the operator's log tells the change, once for the
// pair of messages that brings it.
void App::OnActivation(bool gained)
{
    const bool keepRunning = platform::Options().keepRunning;
    active = gained || keepRunning ? 1 : 0;
    if (focusLost == !gained)
        return;
    focusLost = !gained;
    if (!running)
        return;
    if (keepRunning)
        platform::log::Info(gained ? "the window has the focus again"
                                   : "another window has the focus; the piece goes on (--keep-running)");
    else
        platform::log::Info(gained ? "resumed" : "paused: the window lost the focus");
}

// With --forget-voices no visitor's voice outlives the cycle it grew: the
// file goes once the tree is back to waiting.
void App::ForgetVoicesAtCycleEnd()
{
    if (!platform::Options().forgetVoices || !world || !world->tree)
        return;
    if (world->tree->state != Waiting) {
        visitorHeard = true;
    } else if (visitorHeard) {
        visitorHeard = false;
        ForgetVoiceFiles();
    }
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
    if (platform::Options().forgetVoices)
        ForgetVoiceFiles();
}
