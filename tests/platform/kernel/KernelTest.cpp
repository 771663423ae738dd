/*
 * Exercises the kernel calls of the platform layer: modules, debug output, the current directory,
 * random numbers, and the fault switches that make a call fail on demand. Module tests register a
 * table of exports under a name, then load, look up and free it as a program would. A fault switch
 * acts while its scoped object lives, so inner blocks mark where failure ends. The debug output
 * test runs on a simulated clock and so takes no real minute.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/clock.h"
#include "platform/crt.h"
#include "platform/faults.h"
#include "platform/kernel.h"
#include "platform/log.h"
#include "tests/support/HeadlessRuntime.h"
#include "tests/support/LogLines.h"

namespace {

int Answer()
{
    return 42;
}

using KernelTest = testsupport::HeadlessRuntime;

} // namespace

TEST_F(KernelTest, ModulesResolveByNameWithoutCaseAndExportsByExactName)
{
    const platform::ModuleExport exports[] = {{"Answer", reinterpret_cast<FARPROC>(&Answer)}};
    platform::RegisterModule("answer.dll", exports, 1);
    EXPECT_EQ(LoadLibraryA("missing.dll"), nullptr);
    HMODULE module = LoadLibraryA("ANSWER.DLL");
    ASSERT_NE(module, nullptr);
    auto answer = reinterpret_cast<int (*)()>(GetProcAddress(module, "Answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    // Export names are matched by case, unlike the module name, which was registered in small
    // letters and loaded in capitals.
    EXPECT_EQ(GetProcAddress(module, "answer"), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetProcAddress(module, "Answer"), nullptr) << "a freed module answers nothing";
    EXPECT_FALSE(FreeLibrary(module));
}

TEST_F(KernelTest, ModuleFaultSwitches)
{
    const platform::ModuleExport exports[] = {{"Answer", reinterpret_cast<FARPROC>(&Answer)}};
    platform::RegisterModule("answer.dll", exports, 1);
    {
        // The part after the colon narrows the fault to one argument of the call.
        platform::faults::Scoped missing("kernel.LoadLibraryA:answer.dll");
        EXPECT_EQ(LoadLibraryA("answer.dll"), nullptr);
    }
    HMODULE module = LoadLibraryA("answer.dll");
    {
        platform::faults::Scoped missing("kernel.GetProcAddress:Answer");
        EXPECT_EQ(GetProcAddress(module, "Answer"), nullptr);
    }
    EXPECT_NE(GetProcAddress(module, "Answer"), nullptr);
    FreeLibrary(module);
}

TEST_F(KernelTest, FaultSwitchPassesTheGivenNumberOfCallsFirst)
{
    // Code 77 goes to the caller once the fault strikes; 2 is how many calls pass first, so the
    // third is the one that fails.
    platform::faults::Scoped fault("area.Call", 77, 2);
    long code = 0;
    EXPECT_FALSE(platform::faults::Active("area.Call", &code));
    EXPECT_FALSE(platform::faults::Active("area.Call", &code));
    EXPECT_TRUE(platform::faults::Active("area.Call", &code));
    EXPECT_EQ(code, 77);
    EXPECT_FALSE(platform::faults::Active("area.Other"));
}

TEST_F(KernelTest, RandIsThePlatformsLinearCongruentialGenerator)
{
    platform::srand(1);
    // state = state * 214013 + 2531011, result = bits 16..30 of the state.
    unsigned state = 1;
    // The unsigned state wraps modulo 2^32. First round: 1 * 214013 + 2531011 = 2745024, and
    // shifted right by 16 that gives 41.
    for (int i = 0; i < 1000; ++i) {
        state = state * 214013u + 2531011u;
        ASSERT_EQ(platform::rand(), static_cast<int>((state >> 16) & 0x7FFF));
    }
    platform::srand(1);
    EXPECT_EQ(platform::rand(), 41) << "the platform's first value after srand(1)";
}

TEST_F(KernelTest, CurrentDirectoryReportsNeededSizeWhenTooSmall)
{
    char buffer[4096];
    const DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
    EXPECT_EQ(std::string(buffer), ScratchDirectory());
    EXPECT_EQ(length, ScratchDirectory().size());
    char tiny[2];
    // On success the length leaves out the terminating null; on failure the size needed counts it,
    // hence one more.
    EXPECT_EQ(GetCurrentDirectoryA(sizeof tiny, tiny), length + 1);
}

// The debug output goes to the log; a text said on every frame is told once,
// then once a minute with how often it came, and a new text tells the count
// of the old one first.
TEST_F(KernelTest, DebugOutputTellsARepeatedTextOnceAMinute)
{
    platform::log::Configure(true, false);
    platform::clock::UseSimulatedClock(0);
    testing::internal::CaptureStderr();
    // Frame 0 is told at once. At 51 ms a frame, a minute has passed at frame 1177 (60027 ms),
    // whose count includes itself; frames 1178 to 1299 leave 122 for the next text to report.
    for (int frame = 0; frame < 1300; ++frame) {
        OutputDebugStringA("D3DERR_DEVICELOST\n");
        platform::clock::Advance(51);
    }
    OutputDebugStringA("E_OUTOFMEMORY\n");
    EXPECT_EQ(testsupport::WithoutTimeStamps(testing::internal::GetCapturedStderr()),
              "quorin: warning: debug output: D3DERR_DEVICELOST\n"
              "quorin: warning: debug output: D3DERR_DEVICELOST (again, 1177 times since it was last told)\n"
              "quorin: warning: debug output: D3DERR_DEVICELOST (again, 122 times since it was last told)\n"
              "quorin: warning: debug output: E_OUTOFMEMORY\n");
}
