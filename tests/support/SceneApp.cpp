#include "tests/support/SceneApp.h"

#include "platform/core/clock.h"
#include "platform/runtime.h"

namespace scenetest {

// The App outlives the test's runtime, so everything it holds of the
// runtime (the World's parts, the device, the module) goes back first.
void SceneApp::TearDown()
{
    platform::d3d::StopRecording();
    app.Shutdown();
    app.renderDevice.ReleaseAll();
    HeadlessRuntime::TearDown();
}

bool SceneApp::StartApp()
{
    platform::d3d::StartRecording(&log);
    const bool started = app.Init(nullptr, SW_SHOW);
    // The window comes to the front as the message loop starts.
    if (started)
        SendMessageA(app.hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
    log.Clear();
    return started;
}

// Messages waiting (activation, above all) are handled first, as the loop does.
void SceneApp::RunFrame()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
    if (!clockStarted) {
        platform::clock::UseSimulatedClock(now);
        app.Tick();
        clockStarted = true;
    }
    now += 51;
    platform::clock::UseSimulatedClock(now);
    app.Tick();
}

void SceneApp::RunFrames(int count)
{
    for (int i = 0; i < count; ++i)
        RunFrame();
}

} // namespace scenetest
