// The installation started once per benchmark program: headless, on the
// simulated clock, in a scratch folder with the default assets, the demo
// voice standing in for a visitor every 18 s, drawn by two renderer threads
// (QUORIN_BENCH_THREADS=N for another count).
#pragma once

#include "app/App.h"

namespace treebench {

// A fresh scratch folder with the default assets, made the current one.
bool EnterScratchFolder();
// Null when start-up failed.
App* StartedApp();
// One frame, 51 ms of the simulated clock after the last one.
void RunFrame(App& app);

} // namespace treebench
