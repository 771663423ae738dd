/*
 * Starts and stops the layer around the program and accounts for the frames it runs. StartRuntime
 * connects the output hooks, picks the clock and initialises a backend before it checks the
 * devices and opens trace, recording and service; StopRuntime takes these down, and ResetRuntime
 * also clears state kept between runs. FrameBegin and FrameEnd bracket a frame and, once the
 * chosen count is reached, post WM_CLOSE to the main window, so the program ends through its own
 * message loop.
 */
#include "platform/startup.h"

#include "platform/backend/Backend.h"
#include "platform/backend/sdl/SdlDevices.h"
#include "platform/core/DeviceState.h"
#include "platform/core/clock.h"
#include "platform/crt.h"
#include "platform/d3d/SoftwareDevice.h"
#include "platform/faults.h"
#include "platform/kernel/debug.h"
#include "platform/log.h"
#include "platform/log/progress.h"
#include "platform/output/FrameOutput.h"
#include "platform/output/Trace.h"
#include "platform/record/Recorder.h"
#include "platform/runtime.h"
#include "platform/service.h"
#include "platform/sound/dmusic/Performance.h"
#include "platform/startup/builtin_modules.h"
#include "platform/user/internal.h"

namespace platform {
namespace {

// True from a successful backend Init until StopRuntime, which takes the backend down only while
// this is set.
bool started = false;
bool closeRequested = false;

bool EscapeHeldDuring(long frame)
{
    return Options().escapeAt >= 0 && frame == Options().escapeAt;
}

// Ends the run as a closed window does: a close request to the window.
void RequestClose()
{
    if (closeRequested)
        return;
    // With no window alive nothing is marked as requested, so the next FrameEnd tries again.
    if (HWND main = user::MainWindow()) {
        log::Info("%ld frames drawn, as --frames asked: closing", FrameIndex());
        closeRequested = true;
        PostMessageA(main, WM_CLOSE, 0, 0);
    }
}

// The areas below the outputs hand them what they make through hooks: the
// device its finished frames, the mixer its sound.
void ConnectOutputs()
{
    d3d::SetFramePresenter(render::PresentFrame);
    sound::SetSoundTap(record::OpenSoundTap);
}

// What stands in for the devices of a headless run, as a status page shows
// them.
void NoteStandIns()
{
    const RuntimeOptions& options = Options();
    const long long now = log::NowMs();
    NoteDevice(DeviceRole::Display, true, now, "none (headless)", "640x480");
    NoteDevice(DeviceRole::Microphone, true, now, options.voiceFile.empty() ? "silence" : options.voiceFile.c_str());
    NoteDevice(DeviceRole::Speakers, true, now, options.audioOut.empty() ? "none" : options.audioOut.c_str());
}

} // namespace

bool StartRuntime()
{
    RegisterBuiltinModules();
    ConnectOutputs();
    const bool headless = Options().headless;
    if (headless && !Options().realtime)
        clock::UseSimulatedClock(0);
    else
        clock::UseRealClock();
    const Backend& backend = headless ? HeadlessBackend() : SdlBackend();
    if (!backend.Init())
        return false;
    UseBackend(&backend);
    started = true;
    if (headless)
        NoteStandIns();
    // `started` is already set here, so that StopRuntime takes the new backend down.
    if (!sound::CheckChosenDevices()) {
        StopRuntime();
        return false;
    }
    render::StartTrace();
    record::Open();
    service::Start();
    return true;
}

void StopRuntime()
{
    record::Finish();
    progress::Clear();
    if (!started)
        return;
    service::Stop();
    render::FinishFrameOutputs();
    render::StopTrace();
    // Windows are reset while their backend is still current. Quit is reached through
    // CurrentBackend() and so must come before UseBackend(nullptr).
    user::ResetWindows();
    CurrentBackend().Quit();
    UseBackend(nullptr);
    started = false;
}

void ResetRuntime()
{
    StopRuntime();
    user::ResetQueue();
    user::ResetInput();
    faults::ClearAll();
    kernel::ResetDebugOutput();
    srand(1);
    clock::UseRealClock();
    ResetRunState();
    ForgetDevices();
    closeRequested = false;
}

void FrameBegin()
{
    NoteFrameBegun(clock::Now());
    if (EscapeHeldDuring(FrameIndex()))
        user::SetKeyDown(VK_ESCAPE, true);
}

void FrameEnd()
{
    // The press stays recorded after this release, so GetAsyncKeyState still reports it once if
    // the program did not ask during the frame.
    if (EscapeHeldDuring(FrameIndex()))
        user::SetKeyDown(VK_ESCAPE, false);
    service::FrameDone();
    NoteFrameEnded();
    progress::FrameDone(FrameIndex(), Options().frames, Options().headless);
    // A negative count means no limit. Later frames may come here again, but RequestClose posts
    // only once.
    if (Options().frames >= 0 && FrameIndex() >= Options().frames)
        RequestClose();
}

} // namespace platform
