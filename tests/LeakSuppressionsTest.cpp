// The sanitizer build's leak suppressions (tests/lsan.supp) name only what
// libraries allocate themselves. A leak made by our own code is reported even
// when a suppressed library called that code: system.lsan_suppressions runs
// this test, which is left out of the normal runs, and expects the report.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<bool> fired{false};
void* volatile kept = nullptr;

// Our code, run on SDL's timer thread: what it allocates is dropped, never freed.
__attribute__((noinline)) Uint32 LeakFromOurCallback(Uint32, void*)
{
    kept = ::operator new(4096);
    kept = nullptr;
    fired = true;
    return 0;
}

} // namespace

TEST(LeakSuppressions, DISABLED_ALeakOfOursCalledFromALibraryIsReported)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0) << SDL_GetError();
    ASSERT_NE(SDL_AddTimer(1, LeakFromOurCallback, nullptr), 0) << SDL_GetError();
    for (int i = 0; i < 500 && !fired; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(fired);
    // SDL's threads end, so that nothing of theirs still points at the block.
    SDL_Quit();
}
