// An App on the headless runtime with a recording device, for the scene's
// tests. The test copies the assets it wants and starts the App.
#pragma once

#include <cstdint>
#include <string>

#include "app/App.h"
#include "platform/d3d/RecordingDevice.h"
#include "tests/support/HeadlessRuntime.h"

namespace scenetest {

class SceneApp : public testsupport::HeadlessRuntime {
protected:
    void TearDown() override;

    // Starts the App while recording its device's calls into `log`.
    bool StartApp();
    // Runs exactly one frame on the simulated clock.
    void RunFrame();
    void RunFrames(int count);

    App app;
    platform::d3d::CallLog log;

private:
    std::uint32_t now = 1000;
    bool clockStarted = false;
};

} // namespace scenetest
