// The event sequence: the opacity ramps, the manager's list, and the frames
// of a started App from the title to the finish.
#include <gtest/gtest.h>

#include "events/EventCreate.h"
#include "events/EventFinish.h"
#include "events/EventManager.h"
#include "events/EventTitle.h"
#include "platform/d3d/FaultPoints.h"
#include "platform/faults.h"
#include "platform/runtime.h"
#include "platform/user/internal.h"
#include "tests/support/SceneApp.h"

namespace {

TEST(EventOpacity, TitleHoldsThenFadesBySixteenths)
{
    // Frame 33 is the first to lose 16, giving 239. By frame 48 the sum would be 255 - 256 = -1,
    // which is held at 0.
    for (int n = 0; n <= 32; ++n)
        EXPECT_EQ(EventTitle::Opacity(n), 255) << n;
    const int fading[] = {239, 223, 207, 191, 175, 159, 143, 127, 111, 95, 79, 63, 47, 31, 15, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(EventTitle::Opacity(33 + i), fading[i]) << 33 + i;
}

TEST(EventOpacity, FinishRisesInNinetySixSteps)
{
    const struct {
        int n, alpha;
    } table[] = {{0, 0}, {1, 2}, {2, 5}, {48, 127}, {95, 252}, {96, 255}};
    for (const auto& row : table)
        EXPECT_EQ(EventFinish::Opacity(row.n), row.alpha) << row.n;
    for (int n = 1; n <= 96; ++n)
        EXPECT_GE(EventFinish::Opacity(n), EventFinish::Opacity(n - 1)) << n;
}

class EventsTest : public scenetest::SceneApp {
protected:
    EventManager& Manager() { return TheEventManager(); }
    // FindEvent gives null for an unknown name and the result is dereferenced here, so these
    // helpers need a started App.
    EventTitle& Title() { return *static_cast<EventTitle*>(FindEvent(Manager(), "EventTitle")); }
    EventFinish& Finish() { return *static_cast<EventFinish*>(FindEvent(Manager(), "EventFinish")); }
};

TEST_F(EventsTest, ManagerHoldsTheThreeEventsInOrder)
{
    CopyDefaultAssets();
    ASSERT_TRUE(StartApp());
    EventManager& manager = Manager();
    ASSERT_EQ(manager.size(), 3);
    EXPECT_STREQ(static_cast<Event*>(manager[0])->name, "EventTitle");
    EXPECT_STREQ(static_cast<Event*>(manager[1])->name, "EventCreate");
    EXPECT_STREQ(static_cast<Event*>(manager[2])->name, "EventFinish");
    EXPECT_EQ(manager.current, manager[0]);
    EXPECT_EQ(FindEvent(manager, "EventFinish"), manager[2]);
    // Names must match in case and in full length.
    EXPECT_EQ(FindEvent(manager, "eventfinish"), nullptr);
    EXPECT_EQ(FindEvent(manager, "EventFinis"), nullptr);
}

TEST_F(EventsTest, TitleShowsFortyNineFramesThenTheInteractionRuns)
{
    CopyDefaultAssets();
    ASSERT_TRUE(StartApp());
    RunFrames(48);
    EXPECT_EQ(Manager().current, &Title());
    // The counts 0 to 48 make 49 frames, the last of them fully transparent. The change of event
    // happens within that frame, and the next frame is the first of the interaction.
    RunFrame();
    EXPECT_EQ(Title().frameCount, 49);
    EXPECT_STREQ(Manager().current->name, "EventCreate");
    // One scene per frame: the title's frames each cleared and presented once.
    EXPECT_EQ(log.Count("Clear"), 49);
    EXPECT_EQ(log.Count("Present"), 49);
    RunFrames(20);
    EXPECT_STREQ(Manager().current->name, "EventCreate");
}

TEST_F(EventsTest, EscapeInTheTitleClosesTheWindowAtOnce)
{
    CopyDefaultAssets();
    ASSERT_TRUE(StartApp());
    // Frames are counted from 0, so the key is seen in the fourth frame.
    platform::Options().escapeAt = 3;
    RunFrames(4);
    EXPECT_EQ(app.running, 0) << "WM_CLOSE ran the App's shutdown";
    EXPECT_EQ(Title().frameCount, 4);
    RunFrames(60);
    EXPECT_EQ(Title().frameCount, 4) << "nothing runs after the close";
    EXPECT_EQ(Manager().current, &Title());
}

TEST_F(EventsTest, EscapeInTheInteractionRunsNinetySevenFinishingFrames)
{
    CopyDefaultAssets();
    ASSERT_TRUE(StartApp());
    // Frame 60 lies past the title's 49 frames, so the interaction sees the key.
    platform::Options().escapeAt = 60;
    RunFrames(61);
    EXPECT_EQ(Manager().current, &Finish());
    // The switch takes place in the frame that saw the key; the finish draws its first frame in
    // the next one.
    EXPECT_EQ(Finish().frameCount, 0);
    RunFrames(96);
    EXPECT_EQ(app.running, 1);
    EXPECT_EQ(Finish().frameCount, 96);
    RunFrame();
    EXPECT_EQ(Finish().frameCount, 97);
    EXPECT_EQ(app.running, 0) << "the 97th finishing frame closes the window";
}

TEST_F(EventsTest, EscapeHeldIntoTheFinishChangesNothingThere)
{
    CopyDefaultAssets();
    ASSERT_TRUE(StartApp());
    RunFrames(49);
    platform::user::SetKeyDown(VK_ESCAPE, true);
    RunFrames(50);
    EXPECT_EQ(Manager().current, &Finish());
    // The first of the 50 frames still belongs to the interaction, which sees the key and hands
    // over. That leaves 49 for the finish, and 48 more reach its 97th and last.
    EXPECT_EQ(Finish().frameCount, 49);
    EXPECT_EQ(app.running, 1) << "the finish does not watch the key";
    RunFrames(48);
    EXPECT_EQ(app.running, 0);
    // Releases the key so that it does not stay held after the test.
    platform::user::SetKeyDown(VK_ESCAPE, false);
}

TEST_F(EventsTest, NothingAdvancesWhileInactive)
{
    CopyDefaultAssets();
    ASSERT_TRUE(StartApp());
    RunFrames(5);
    app.WindowProc(app.hwnd, WM_ACTIVATE, 0, 0);
    // Dropping the five active frames from the log lets the count below show inactive frames
    // alone.
    log.Clear();
    RunFrames(30);
    EXPECT_EQ(Title().frameCount, 5);
    EXPECT_EQ(log.Count("Present"), 0) << "inactive frames draw nothing";
    app.WindowProc(app.hwnd, WM_ACTIVATE, 1, 0);
    RunFrame();
    EXPECT_EQ(Title().frameCount, 6);
}

TEST_F(EventsTest, AFrameWhoseSceneCannotBeginStillPresents)
{
    CopyDefaultAssets();
    ASSERT_TRUE(StartApp());
    {
        // The inner scope lifts the fault before the checks.
        platform::faults::Scoped refused(platform::d3d::faults::kBeginScene, D3DERR_INVALIDCALL);
        RunFrame();
    }
    EXPECT_EQ(log.Count("Clear"), 1);
    EXPECT_EQ(log.Count("DrawPrimitiveUP"), 0);
    // EndScene may only follow a BeginScene that succeeded, so it is skipped together with the
    // drawing.
    EXPECT_EQ(log.Count("EndScene"), 0);
    EXPECT_EQ(log.Count("Present"), 1);
    EXPECT_EQ(Title().frameCount, 1) << "the title's count goes on";
}

TEST_F(EventsTest, DrawingGoesOnAfterTheDeviceIsLostAndReset)
{
    CopyDefaultAssets();
    ASSERT_TRUE(StartApp());
    RunFrame();
    // One undisturbed frame gives the number to compare with later. Both frames lie in the title's
    // steady part, so the same things are drawn.
    const int drawsPerTitleFrame = log.Count("DrawPrimitiveUP");
    ASSERT_GE(drawsPerTitleFrame, 3) << "ground, veil and title";
    {
        platform::faults::Scoped lost(platform::d3d::faults::kPresent, D3DERR_DEVICELOST);
        // Present reports the loss, and the cooperative level then says that the device may be
        // reset, which starts the recovery within this one frame.
        platform::faults::Scoped resettable(platform::d3d::faults::kTestCooperativeLevel, D3DERR_DEVICENOTRESET);
        RunFrame();
    }
    EXPECT_EQ(log.Count("Reset"), 2) << "the recovery's reset and the resize's";
    log.Clear();
    RunFrame();
    EXPECT_EQ(log.Count("DrawPrimitiveUP"), drawsPerTitleFrame);
    // The frame that lost the device counts as well: one before, the lost one and one after.
    EXPECT_EQ(Title().frameCount, 3);
}

} // namespace
