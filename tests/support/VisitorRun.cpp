/*
 * Runs the App under the headless runtime on a simulated clock that moves only when told to.
 * StartApp sets that clock, initialises the App, activates its window and ticks once; each
 * RunFrame then moves the shared `now` on before it delivers messages and ticks again, so StartApp
 * has to come first.
 */
#include "tests/support/VisitorRun.h"

#include "events/World.h"
#include "platform/core/clock.h"
#include "platform/runtime.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/WholeTree.h"
#include "tests/support/AllocationCounter.h"
#include "tree/Geometry.h"

namespace treetest {

void VisitorRun::SetUp()
{
    HeadlessRuntime::SetUp();
    CopyDefaultAssets();
}

void VisitorRun::TearDown()
{
    app.Shutdown();
    HeadlessRuntime::TearDown();
}

// The clock stands at the first frame's time while the App starts, as it
// does in the program's own run: the microphone opened then begins the voice
// after the title, not while it still shows.
bool VisitorRun::StartApp()
{
    platform::clock::UseSimulatedClock(now);
    if (!app.Init(nullptr, SW_SHOW))
        return false;
    SendMessageA(app.hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
    app.Tick();
    return true;
}

std::size_t VisitorRun::RunFrame()
{
    now += 51;
    platform::clock::UseSimulatedClock(now);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
    // Counting starts after the messages are dispatched, so what their handlers allocate is not in
    // the answer.
    testsupport::AllocationCount count;
    app.Tick();
    return count.Count();
}

void VisitorRun::UseVoice(const std::string& path)
{
    platform::Options().voiceFile = path;
}

void VisitorRun::UseVoice(const std::vector<std::int16_t>& samples)
{
    WriteFile("visitor.wav", audiotest::PcmWav(160000, 1, 16, samples));
    UseVoice(ScratchDirectory() + "/visitor.wav");
}

void VisitorRun::UseDemoVoice()
{
    UseVoice(QUORIN_SOURCE_DIR "/examples/voice.wav");
}

Tree& VisitorRun::TheTree()
{
    return *TheWorld().tree;
}

void VisitorRun::ShowFullTree(int frames)
{
    Tree& tree = TheTree();
    TreeNode& root = *tree.root;
    // Adds 65 rings, i from 1 to 65. The third argument goes round in steps of 45: i = 7 gives
    // 315, i = 8 gives 0 again.
    for (int i = 1; i < 66; ++i)
        root.AppendRing(0.8f, 1.5f, static_cast<float>(45 * (i % 8)), 0.6f, 1 + i % 16, 20000);
    root.depthLimit = 4;
    root.branchCount = 4;
    root.branchScale = 0.7f;
    root.shapeType = 1;
    root.branchAngle = 45.0f;
    root.Layout(tree::Identity(), root);
    testsupport::ShowWhole(root, root.ringCount);
    const TreeState before = tree.state;
    tree.state = Showing;
    for (int i = 0; i < frames; ++i)
        RunFrame();
    // The state goes back after Restart, so the saved one stands whatever Restart leaves.
    tree.Restart();
    tree.state = before;
}

} // namespace treetest
