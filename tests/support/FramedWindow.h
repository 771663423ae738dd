// A window whose Tick runs frames as the installation's does (a frame once
// more than 50 ms of the clock have passed since the last one began), on
// whatever clock the runtime uses, and records how late each frame began:
// the time from the instant its millisecond came to the frame's beginning.
#pragma once

#include <time.h>

#include <cstdint>
#include <vector>

#include "common/Window.h"
#include "platform/runtime.h"
#include "platform/startup.h"

namespace testsupport {

class FramedWindow : public Window {
public:
    static constexpr std::uint32_t kFramePeriod = 50;

    void Tick() override
    {
        ++passes;
        const std::int64_t now = Nanoseconds();
        const std::int64_t millisecond = now / 1000000;
        if (!started) {
            started = true;
            frameStart = millisecond;
        }
        if (millisecond - frameStart <= kFramePeriod)
            return;
        lateness.push_back(now - (frameStart + kFramePeriod + 1) * 1000000);
        platform::FrameBegin();
        OnFrame();
        platform::FrameEnd();
        frameStart = millisecond;
    }
    virtual void OnFrame() {}

    static std::int64_t Nanoseconds()
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }

    long passes = 0;
    std::vector<std::int64_t> lateness; // nanoseconds, per frame
    bool started = false;
    std::int64_t frameStart = 0;
};

} // namespace testsupport
