// The tree's part of the World's start-up: it fails, naming its step, when
// its sphere map is missing or its hierarchy cannot be allocated, and leaves
// what was made to the next teardown.
#include <gtest/gtest.h>

#include <filesystem>

#include "events/World.h"
#include "platform/faults.h"
#include "tests/support/VisitorRun.h"

namespace {

class TreeStart : public treetest::VisitorRun {};

void ExpectPartsLeftByAFailedTree(const World& world)
{
    EXPECT_NE(world.lightParticles, nullptr);
    EXPECT_NE(world.ground, nullptr);
    EXPECT_NE(world.voiceMemory, nullptr);
    EXPECT_NE(world.spectrum, nullptr);
    EXPECT_NE(world.tree, nullptr);
    EXPECT_EQ(world.soundSegment, nullptr);
    EXPECT_EQ(world.titleSprite, nullptr);
    EXPECT_EQ(world.fadeQuad, nullptr);
}

TEST_F(TreeStart, AMissingSphereMapStopsTheStartUpNamingIt)
{
    std::filesystem::remove(ScratchDirectory() + "/data/spheremap.bmp");
    EXPECT_FALSE(StartApp());
    EXPECT_NE(app.StartupFailure().find("data/spheremap.bmp (missing)"), std::string::npos) << app.StartupFailure();
    ExpectPartsLeftByAFailedTree(TheWorld());
    app.Shutdown();
    EXPECT_EQ(TheWorld().tree, nullptr);
    EXPECT_EQ(TheWorld().spectrum, nullptr);
}

TEST_F(TreeStart, AHierarchyThatCannotBeAllocatedStopsTheStartUp)
{
    // A children array deep in the hierarchy.
    platform::faults::Scoped fault(TreeNode::kAllocateFault, 1, 500);
    EXPECT_FALSE(StartApp());
    EXPECT_NE(app.StartupFailure().find("tree"), std::string::npos) << app.StartupFailure();
    ExpectPartsLeftByAFailedTree(TheWorld());
}

} // namespace
