// World start-up and teardown: the parts made in order, a failing step
// leaving exactly the parts made so far, the required and optional assets.
#include <gtest/gtest.h>

#include "events/FadeQuad.h"
#include "events/World.h"
#include "platform/faults.h"
#include "visuals/CreditSprite.h"
#include "visuals/Ground.h"
#include "visuals/LightParticles.h"
#include "visuals/Logo.h"
#include "visuals/TitleSprite.h"
#include "tests/support/SceneApp.h"

namespace {

class WorldTest : public scenetest::SceneApp {};

// Which parts exist, in the order the World makes them.
std::string PartsMade(const World& world)
{
    std::string made;
    made += world.lightParticles ? "L" : "-";
    made += world.ground ? "G" : "-";
    made += world.titleSprite ? "T" : "-";
    made += world.logo ? "O" : "-";
    made += world.creditSprite ? "C" : "-";
    made += world.fadeQuad ? "F" : "-";
    return made;
}

TEST_F(WorldTest, StartUpMakesEveryPartAndTeardownRepeats)
{
    CopyDefaultAssets();
    ASSERT_TRUE(StartApp());
    World& world = *app.world;
    EXPECT_EQ(&world, &TheWorld());
    EXPECT_EQ(world.app, &app);
    EXPECT_EQ(PartsMade(world), "LGTOCF");
    EXPECT_EQ(world.fadeQuad->width, 640);
    EXPECT_EQ(world.fadeQuad->height, 480);
    // Teardown must leave the pointers null, or the second call would release the same parts
    // again. The link to the App is not a part and stays.
    world.Teardown();
    EXPECT_EQ(PartsMade(world), "------");
    world.Teardown();
    EXPECT_EQ(PartsMade(world), "------");
    EXPECT_EQ(world.app, &app);
}

TEST_F(WorldTest, AWorldNeverStartedHoldsSilenceAndTearsDownToNothing)
{
    // A World of the test's own, apart from the shared one, so no earlier start-up can have
    // touched it.
    World world;
    for (int16_t sample : world.samples)
        ASSERT_EQ(sample, 0);
    world.Teardown();
    EXPECT_EQ(PartsMade(world), "------");
    EXPECT_EQ(world.app, nullptr);
}

struct RefusedCall {
    const char* label;
    const char* fault;
    // How many calls succeed before the fault strikes. The title and credit images use the same
    // sprite call, so 0 stops the first and 1 stops the second.
    int callsPassed;
    // A part whose own loading fails is still listed, because it is stored before it loads: a
    // failed title sprite leaves LGT---, not LG----.
    const char* partsLeft;
    const char* named;     // in the start-up failure
    const char* notNamed;  // a step that went well, which the failure must not blame
};

class WorldWithRefusedCall : public scenetest::SceneApp, public ::testing::WithParamInterface<RefusedCall> {};

TEST_P(WorldWithRefusedCall, StartUpStopsAtTheStepThatMadeTheCall)
{
    const RefusedCall& c = GetParam();
    CopyDefaultAssets();
    {
        platform::faults::Scoped fault(c.fault, E_FAIL, c.callsPassed);
        EXPECT_FALSE(StartApp());
    }
    // The World is read after the fault has ended and without a teardown, so the string shows what
    // the failed start-up itself left.
    EXPECT_EQ(PartsMade(TheWorld()), c.partsLeft);
    EXPECT_NE(app.StartupFailure().find(c.named), std::string::npos) << app.StartupFailure();
    EXPECT_EQ(app.StartupFailure().find(c.notNamed), std::string::npos) << app.StartupFailure();
}

INSTANTIATE_TEST_SUITE_P(
    DeviceCalls, WorldWithRefusedCall,
    ::testing::Values(
        RefusedCall{"TitleSprite", "d3dx9.D3DXCreateSprite", 0, "LGT---", "the sprite of the title image", "cannot load"},
        RefusedCall{"CreditSprite", "d3dx9.D3DXCreateSprite", 1, "LGTOC-", "the sprite of the credit image",
                    "cannot load"},
        RefusedCall{"GetDC", "d3d9.Surface.GetDC", 0, "LGTOC-", "back buffer", "sprite"}),
                         [](const auto& info) { return std::string(info.param.label); });

struct MissingAsset {
    const char* file;
    const char* partsLeft;  // what start-up leaves for the next teardown
};

// Runs start-up with the full set of assets except one.
class WorldWithoutAsset : public scenetest::SceneApp, public ::testing::WithParamInterface<MissingAsset> {};

TEST_P(WorldWithoutAsset, StartUpStopsOrGoesOnAsTheAssetRequires)
{
    const MissingAsset& c = GetParam();
    CopyDefaultAssets(c.file);
    // The expected parts also say whether the asset is required: a complete set means that
    // start-up gets by without the file.
    const bool required = std::string(c.partsLeft) != "LGTOCF";
    EXPECT_EQ(StartApp(), !required) << app.StartupFailure();
    EXPECT_EQ(PartsMade(TheWorld()), c.partsLeft);
    if (required) {
        EXPECT_NE(app.StartupFailure().find(std::string("data/") + c.file + " (missing)"), std::string::npos)
            << app.StartupFailure();
    }
    // Shutdown has to cope with a World that is only partly built, as well as with a complete one.
    app.Shutdown();
    EXPECT_EQ(PartsMade(TheWorld()), "------");
}

INSTANTIATE_TEST_SUITE_P(Assets, WorldWithoutAsset,
                         ::testing::Values(MissingAsset{"light1.bmp", "L-----"}, MissingAsset{"light2.bmp", "L-----"},
                                           MissingAsset{"title.png", "LGT---"}, MissingAsset{"logo.x", "LGTO--"},
                                           MissingAsset{"CopyRight.png", "LGTOC-"},
                                           MissingAsset{"logo.bmp", "LGTOCF"}, MissingAsset{"ground.bmp", "LGTOCF"}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so title.png becomes title_png.
                             for (char& ch : name)
                                 if (ch == '.')
                                     ch = '_';
                             return name;
                         });

} // namespace
