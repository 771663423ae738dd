// What the installation tells its status page of each frame: the step the
// events are at, the tree's state, the image link.
#pragma once

#include "status/StatusRecorder.h"

class App;

// `periodMs` is the frame period the frame was due by: a second while the
// piece rests, closed.
FrameFacts GatherFrameFacts(const App& app, std::uint32_t frameClockMs, std::uint32_t periodMs);
