// The heaviest picture of the tree, drawn by the scene's own code: Clear, the
// ground, the full tree (four branches per node, a 66-ring trunk, all four
// levels grown: 85 copies of the trunk, each ring a tube and its shadow),
// Present. The renderer's thread count is the bench app's (two unless
// QUORIN_BENCH_THREADS says otherwise).
#include <benchmark/benchmark.h>

#include "tests/support/AllocationCounter.h"
#include "bench/tree_BenchApp.h"
#include "events/FrameSteps.h"
#include "events/World.h"
#include "tests/support/WholeTree.h"
#include "tree/Geometry.h"
#include "tree/Tree.h"
#include "visuals/Ground.h"

namespace {

// A 66-ring trunk as a loud voice draws it, laid out with four branches per
// node and shown whole.
void GrowFullTree(Tree& tree)
{
    TreeNode& root = *tree.root;
    root.Reset(0.6f);
    for (int i = 1; i < 66; ++i)
        root.AppendRing(0.4f + 0.4f * static_cast<float>(i % 3) / 2.0f, 1.5f + static_cast<float>(i % 4) * 0.5f,
                        static_cast<float>(45 * (i % 8)), 0.6f, 1 + i % 16, 12000);
    root.depthLimit = 4;
    root.branchCount = 4;
    root.branchScale = 0.6f;
    root.shapeType = 1;
    root.branchAngle = 45.0f;
    root.Layout(tree::Identity(), root);
    testsupport::ShowWhole(root, root.ringCount);
    tree.state = Showing;
}

void TreeFrame(benchmark::State& state)
{
    App* app = treebench::StartedApp();
    if (!app) {
        state.SkipWithError("the installation did not start");
        return;
    }
    World& world = *app->world;
    Tree& tree = *world.tree;
    const TreeState stateBefore = tree.state;
    GrowFullTree(tree);
    IDirect3DDevice9* device = app->renderDevice.device;
    long allocations = 0;
    for (auto _ : state) {
        const testsupport::AllocationCount count;
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        device->BeginScene();
        world.ground->Draw(device, IdentityMatrix());
        tree.DrawFrame(device, IdentityMatrix());
        device->EndScene();
        app->renderDevice.PresentAndRecover(app->hwnd);
        allocations += static_cast<long>(count.Count());
    }
    state.counters["allocations_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    tree.Restart();
    tree.state = stateBefore;
}

BENCHMARK(TreeFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
