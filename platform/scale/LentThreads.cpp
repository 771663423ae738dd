#include "platform/scale/LentThreads.h"

namespace platform::scale {
namespace {

// Lent, taken back and used on the application's thread only.
render::WorkerPool* lent = nullptr;

} // namespace

void LendThreads(render::WorkerPool* pool)
{
    lent = pool;
}

void TakeBackThreads(render::WorkerPool* pool)
{
    if (lent == pool)
        lent = nullptr;
}

render::WorkerPool* LentThreads()
{
    return lent;
}

} // namespace platform::scale
