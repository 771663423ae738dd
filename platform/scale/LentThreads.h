// The renderer's worker threads, lent to the scaler: a frame is scaled to
// the screen after it is drawn, when those threads have nothing to do, so
// the screen needs no threads of its own. The device lends its renderer's
// threads when it makes the renderer and takes them back before they go.
#pragma once

namespace platform::render {
class WorkerPool;
} // namespace platform::render

namespace platform::scale {

void LendThreads(render::WorkerPool* pool);
// Only the pool lent last is taken back; another one lent since stays.
void TakeBackThreads(render::WorkerPool* pool);
// The threads lent, or null: the scaler then runs on the caller's alone.
render::WorkerPool* LentThreads();

} // namespace platform::scale
