// --forget-voices: the voice memory file is written and replayed as ever, and
// removed once the cycle is over and at the end of the run.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/runtime.h"
#include "tests/support/VisitorRun.h"

namespace {

class ForgetVoices : public treetest::VisitorRun {
protected:
    bool MemoryOnDisk() const { return std::filesystem::exists(ScratchDirectory() + "/data/memory.wav"); }

    // Runs frames until the tree is in `state`, at most `limit` of them.
    bool RunUntil(TreeState state, int limit)
    {
        for (int i = 0; i < limit && TheTree().state != state; ++i)
            RunFrame();
        return TheTree().state == state;
    }

    // The file while the tree grows, and after the cycle is over.
    void OneCycle(bool* whileGrowing, bool* afterTheCycle)
    {
        UseDemoVoice();
        ASSERT_TRUE(StartApp());
        ASSERT_TRUE(RunUntil(Growing, 400));
        *whileGrowing = MemoryOnDisk();
        ASSERT_TRUE(RunUntil(Resting, 2000));
        ASSERT_TRUE(RunUntil(Waiting, 2000));
        RunFrame();
        *afterTheCycle = MemoryOnDisk();
    }
};

TEST_F(ForgetVoices, TheFileGoesWhenTheCycleEnds)
{
    platform::Options().forgetVoices = true;
    bool whileGrowing = false;
    bool afterTheCycle = true;
    OneCycle(&whileGrowing, &afterTheCycle);
    EXPECT_TRUE(whileGrowing) << "the voice is replayed from the file";
    EXPECT_FALSE(afterTheCycle);
}

TEST_F(ForgetVoices, WithoutTheOptionTheLastVoiceStays)
{
    bool whileGrowing = false;
    bool afterTheCycle = false;
    OneCycle(&whileGrowing, &afterTheCycle);
    EXPECT_TRUE(whileGrowing);
    EXPECT_TRUE(afterTheCycle);
    app.Shutdown();
    EXPECT_TRUE(MemoryOnDisk());
}

TEST_F(ForgetVoices, AnEndMidCycleRemovesTheFile)
{
    platform::Options().forgetVoices = true;
    UseDemoVoice();
    ASSERT_TRUE(StartApp());
    ASSERT_TRUE(RunUntil(Growing, 400));
    ASSERT_TRUE(MemoryOnDisk());
    app.Shutdown();
    EXPECT_FALSE(MemoryOnDisk());
}

} // namespace
