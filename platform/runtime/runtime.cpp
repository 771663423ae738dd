#include "platform/runtime.h"

#include <cstdio>

#include "platform/backend/Backend.h"
#include "platform/core/clock.h"
#include "platform/core/progress.h"
#include "platform/crt.h"
#include "platform/faults.h"
#include "platform/runtime/builtin_modules.h"
#include "platform/log.h"
#include "platform/record/Recorder.h"
#include "platform/output/FrameOutput.h"
#include "platform/output/Trace.h"
#include "platform/service.h"
#include "platform/backend/sdl/SdlDevice.h"
#include "platform/user/internal.h"

namespace platform {
namespace {

const Backend* currentBackend = nullptr;
long frameIndex = 0;
// The beginnings of frames seen, for when the next one is expected.
struct FrameRhythm {
    long begun = 0;
    std::uint32_t lastBegin = 0;
    std::uint32_t shortestGap = 0;
};
FrameRhythm rhythm;
bool framesHeld = false;
std::uint32_t framesHeldUntil = 0;
bool closeRequested = false;
std::string lastFailure;
bool outputFailed = false;

bool EscapeHeldDuring(long frame)
{
    return Options().escapeAt >= 0 && frame == Options().escapeAt;
}

// Ends the run as a closed window does: a close request to the window.
void RequestClose()
{
    if (closeRequested)
        return;
    if (HWND main = user::MainWindow()) {
        log::Info("%ld frames drawn, as --frames asked: closing", frameIndex);
        closeRequested = true;
        PostMessageA(main, WM_CLOSE, 0, 0);
    }
}

} // namespace

RuntimeOptions& Options()
{
    static RuntimeOptions options;
    return options;
}

const Backend& CurrentBackend()
{
    return currentBackend ? *currentBackend : HeadlessBackend();
}

bool StartRuntime()
{
    RegisterBuiltinModules();
    const bool headless = Options().headless;
    if (headless && !Options().realtime)
        clock::UseSimulatedClock(0);
    else
        clock::UseRealClock();
    const Backend& backend = headless ? HeadlessBackend() : SdlBackend();
    if (!backend.Init())
        return false;
    currentBackend = &backend;
    if (!sound::CheckChosenDevices()) {
        StopRuntime();
        return false;
    }
    render::StartTrace();
    service::Start();
    return true;
}

void StopRuntime()
{
    record::Finish();
    progress::Clear();
    if (!currentBackend)
        return;
    service::Stop();
    render::FinishFrameOutputs();
    render::StopTrace();
    user::ResetWindows();
    currentBackend->Quit();
    currentBackend = nullptr;
}

void ResetRuntime()
{
    StopRuntime();
    user::ResetQueue();
    user::ResetInput();
    faults::ClearAll();
    srand(1);
    Options() = RuntimeOptions{};
    clock::UseRealClock();
    frameIndex = 0;
    rhythm = FrameRhythm{};
    framesHeld = false;
    closeRequested = false;
    lastFailure.clear();
    outputFailed = false;
}

namespace {

void NoteFrameBeginning(std::uint32_t now)
{
    const std::uint32_t gap = now - rhythm.lastBegin;
    if (rhythm.begun == 1 || (rhythm.begun > 1 && gap < rhythm.shortestGap))
        rhythm.shortestGap = gap;
    rhythm.lastBegin = now;
    ++rhythm.begun;
}

} // namespace

void FrameBegin()
{
    framesHeld = false;
    NoteFrameBeginning(clock::Now());
    if (EscapeHeldDuring(frameIndex))
        user::SetKeyDown(VK_ESCAPE, true);
}

void FrameEnd()
{
    if (EscapeHeldDuring(frameIndex))
        user::SetKeyDown(VK_ESCAPE, false);
    service::FrameDone();
    ++frameIndex;
    progress::FrameDone(frameIndex);
    if (Options().frames >= 0 && frameIndex >= Options().frames)
        RequestClose();
}

long FrameIndex()
{
    return frameIndex;
}

std::uint32_t NextFrameExpected(std::uint32_t now)
{
    if (framesHeld && static_cast<std::int32_t>(framesHeldUntil - now) > 0)
        return framesHeldUntil;
    if (rhythm.begun < 2)
        return now + 1;
    const std::uint32_t expected = rhythm.lastBegin + rhythm.shortestGap - 1;
    return static_cast<std::int32_t>(expected - now) > 0 ? expected : now + 1;
}

void HoldFramesUntil(std::uint32_t time)
{
    framesHeld = true;
    framesHeldUntil = time;
}

std::int64_t WallClockMilliseconds()
{
    return clock::WallMilliseconds();
}

void NoteFailure(const std::string& text)
{
    lastFailure = text;
}

const std::string& LastFailure()
{
    return lastFailure;
}

void ClearFailure()
{
    lastFailure.clear();
}

void NoteOutputFailure(const std::string& file, const std::string& reason)
{
    outputFailed = true;
    progress::Clear();
    std::fprintf(stderr, "quorin: cannot write %s: %s\n", file.c_str(), reason.c_str());
}

bool OutputFailed()
{
    return outputFailed;
}

} // namespace platform
