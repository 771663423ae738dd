/*
 * Checks how recorded voice blocks become a WAV file and then a playable segment. The fixture
 * fills a VoiceMemory with predictable samples; a test then writes it with WriteWav or hands it to
 * PlayVoiceMemory together with the segment slot and the player, and reads the files back from
 * disk. Injected faults refuse the open, write, close or load step, which shows what name is tried
 * next, which files remain and whether the memory keeps its blocks. Calls within one test share
 * the memory, segment and folders, so a second play starts from what the first left.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/MusicPlayer.h"
#include "audio/SoundSegment.h"
#include "audio/VoiceMemory.h"
#include "platform/com.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/HeadlessRuntime.h"

namespace {

constexpr int kBlockSamples = 8000;

// The bytes the file must begin with for B bytes of samples.
std::string ExpectedHeader(std::uint32_t dataBytes)
{
    // Writes the low byte first, as RIFF sizes are stored, whatever the byte order of the machine:
    // 48000 is 0xBB80 and becomes 80 BB 00 00.
    auto u32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    };
    // The length is passed explicitly because the literal contains zero bytes; without it the
    // string would end at the first one.
    const std::string format("\x01\x00\x01\x00\x00\x71\x02\x00\x00\xe2\x04\x00\x02\x00\x10\x00\x00\x00", 18);
    // The RIFF size leaves out its own 8 leading bytes: 4 for WAVE, 8 + 18 for the format chunk
    // and 8 for the data chunk's head make 38. With those 8 bytes the header is 46 long, the
    // offset at which samples start in these tests.
    return "RIFF" + u32(38 + dataBytes) + "WAVE" + "fmt " + u32(18) + format + "data" + u32(dataBytes);
}

// Drive-root names land in a private folder of the test's own.
class VoiceMemoryTest : public testsupport::HeadlessRuntime {
protected:
    // The base runtime comes up first because the scratch directory is needed for the private
    // folder. The variable must point there before the player or a test opens a drive-root name. A
    // failed assertion here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        HeadlessRuntime::SetUp();
        const char* previous = std::getenv("XDG_RUNTIME_DIR");
        previousRuntime = previous ? previous : "";
        privateFolder = ScratchDirectory() + "/private";
        ASSERT_EQ(mkdir(privateFolder.c_str(), 0700), 0);
        setenv("XDG_RUNTIME_DIR", privateFolder.c_str(), 1);
        std::filesystem::create_directory("data");
        ASSERT_TRUE(player.Init(nullptr));
    }

    void TearDown() override
    {
        // The segment was loaded through the player, so it is dropped before the player is
        // released, and both go before the runtime they use.
        segment.reset();
        player.Release();
        // An empty saved value stands for a variable that was not set, so it is removed and not
        // set to nothing.
        if (previousRuntime.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", previousRuntime.c_str(), 1);
        HeadlessRuntime::TearDown();
    }

    void AppendBlocks(int count)
    {
        for (int b = 0; b < count; ++b) {
            std::vector<std::int16_t> block(kBlockSamples);
            // The block number sits in the thousands and the position in the rest, so a swapped or
            // shifted block shows: block 2, sample 999 is 2000 + 999 - 500 = 2499. The largest
            // count used here, 20, peaks at 19499, well inside 16 bits.
            for (int i = 0; i < kBlockSamples; ++i)
                block[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(b * 1000 + i % 1000 - 500);
            ASSERT_TRUE(memory.AppendBlock(block.data()));
        }
    }

    std::string Private(const std::string& leaf) const { return privateFolder + "/" + leaf; }

    std::string previousRuntime;
    std::string privateFolder;
    MusicPlayer player;
    VoiceMemory memory;
    std::unique_ptr<SoundSegment> segment;
};

} // namespace

TEST_F(VoiceMemoryTest, EmptyMemoryWritesAValid46ByteFile)
{
    ASSERT_TRUE(memory.WriteWav("data\\memory.wav"));
    EXPECT_EQ(audiotest::ReadAll("data/memory.wav"), ExpectedHeader(0));
}

TEST_F(VoiceMemoryTest, ThreeBlocksAreWrittenInOrderBehindExactSizes)
{
    AppendBlocks(3);
    ASSERT_TRUE(memory.WriteWav("data\\memory.wav"));
    const std::string file = audiotest::ReadAll("data/memory.wav");
    // Three blocks of 8000 samples at 2 bytes each give 48000 bytes.
    ASSERT_EQ(file.size(), 46u + 48000u);
    EXPECT_EQ(file.substr(0, 46), ExpectedHeader(48000));
    for (int b = 0; b < 3; ++b)
        for (int i : {0, 1, 999, 7999})
            EXPECT_EQ(audiotest::S16At(file, 46 + 2 * static_cast<std::size_t>(b * kBlockSamples + i)),
                      b * 1000 + i % 1000 - 500);
}

TEST_F(VoiceMemoryTest, AShortWriteFailsAndLeavesThePartialFile)
{
    AppendBlocks(1);
    platform::faults::Scoped shortWrite("mmio.Write");
    EXPECT_FALSE(memory.WriteWav("data\\memory.wav"));
    EXPECT_TRUE(std::filesystem::exists("data/memory.wav"));
}

// A file that cannot be closed (its last bytes lost on a full disk or a
// dropped network share) was not written: the write fails, and the numbered
// names after it take over.
TEST_F(VoiceMemoryTest, AWriteThatFailsOnlyAtCloseFailsAndTheNextNameTakesOver)
{
    AppendBlocks(1);
    // The fault names one file, so closing memory0.wav still works. It stays active for both
    // calls: PlayVoiceMemory meets the same refusal on its first name before it moves on.
    platform::faults::Scoped refused("mmio.Close:data\\memory.wav");
    EXPECT_FALSE(memory.WriteWav("data\\memory.wav"));
    ASSERT_TRUE(PlayVoiceMemory(memory, segment, player));
    EXPECT_NE(segment->segment, nullptr);
    // One full block in the fallback shows that the two failed writes took nothing out of the
    // memory.
    EXPECT_EQ(audiotest::ReadAll(Private("memory0.wav")).size(), 46u + 16000u);
}

TEST_F(VoiceMemoryTest, SuccessfulPlayLoadsTheFileAndEmptiesTheMemory)
{
    AppendBlocks(3);
    ASSERT_TRUE(PlayVoiceMemory(memory, segment, player));
    ASSERT_NE(segment, nullptr);
    EXPECT_NE(segment->segment, nullptr);
    // A block lasts 50 ms, a twentieth of a second, hence the division by 20. Integer division
    // drops the fraction: 4608 / 20 is 230.
    EXPECT_EQ(segment->length, 3 * 1536 / 20) << "150 ms of music time";
    EXPECT_EQ(memory.size(), 0);
    EXPECT_EQ(audiotest::ReadAll("data/memory.wav").size(), 46u + 48000u);
}

// Both plays write the same name. A loader that answered from what it had kept under that name
// would still report 230; the new file gives 1536. The first play also has to empty the memory, or
// the second would hold 23 blocks.
TEST_F(VoiceMemoryTest, ARewrittenFileIsReadAnew)
{
    AppendBlocks(3);
    ASSERT_TRUE(PlayVoiceMemory(memory, segment, player));
    AppendBlocks(20);
    ASSERT_TRUE(PlayVoiceMemory(memory, segment, player));
    EXPECT_EQ(segment->length, 20 * 1536 / 20);
}

TEST_F(VoiceMemoryTest, FailedLoadKeepsTheBlocksAndAnUnloadedSegment)
{
    AppendBlocks(2);
    platform::faults::Scoped refused("dmusic.LoadObjectFromFile");
    EXPECT_FALSE(PlayVoiceMemory(memory, segment, player));
    ASSERT_NE(segment, nullptr);
    // The outer object exists even though nothing was loaded into it, so callers must test the
    // inner pointer as well as the slot.
    EXPECT_EQ(segment->segment, nullptr);
    EXPECT_EQ(memory.size(), 2);
}

TEST_F(VoiceMemoryTest, WhenTheDataFolderFailsTheFirstFallbackIsWritten)
{
    AppendBlocks(1);
    // This refuses the file at a lower layer than the mmio faults do, and nothing is created under
    // the refused name.
    platform::faults::Scoped refused("files.Open:data\\memory.wav");
    ASSERT_TRUE(PlayVoiceMemory(memory, segment, player));
    EXPECT_FALSE(std::filesystem::exists("data/memory.wav"));
    EXPECT_EQ(audiotest::ReadAll(Private("memory0.wav")).size(), 46u + 16000u);
    // The search stops at the first name that works.
    EXPECT_FALSE(std::filesystem::exists(Private("memory1.wav")));
    EXPECT_NE(segment->segment, nullptr);
}

// With every name failing, no hundred-and-first name is tried, and an older
// file under the last name (another visitor's voice) is not loaded.
TEST_F(VoiceMemoryTest, AllNamesFailingMakesExactlyAHundredAttemptsAndLoadsNoOlderFile)
{
    // Each fault lasts as long as its Scoped object, so the vector keeps all hundred alive until
    // the test ends: the data folder's name plus memory0 to memory98.
    std::vector<std::unique_ptr<platform::faults::Scoped>> refused;
    refused.push_back(std::make_unique<platform::faults::Scoped>("mmio.Open:data\\memory.wav"));
    for (int i = 0; i < 99; ++i)
        refused.push_back(std::make_unique<platform::faults::Scoped>("mmio.Open:c:\\memory" + std::to_string(i) + ".wav"));
    // This valid, loadable file lies under the last name tried. It would play without complaint if
    // the load went ahead after the failed writes.
    WriteFile("private/memory98.wav", audiotest::PcmWav(160000, 1, 16, std::vector<std::int16_t>(16000, 3)));
    AppendBlocks(2);
    EXPECT_FALSE(PlayVoiceMemory(memory, segment, player));
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(segment->segment, nullptr) << "the older c:\\memory98.wav was loaded";
    EXPECT_TRUE(std::filesystem::exists(Private("memory98.wav"))) << "a file this cycle did not open was removed";
    // No fault covers memory99.wav, so one attempt too many would succeed and leave this file
    // behind.
    EXPECT_FALSE(std::filesystem::exists(Private("memory99.wav")));
    EXPECT_FALSE(std::filesystem::exists(Private("memory0.wav")));
    EXPECT_FALSE(std::filesystem::exists("data/memory.wav"));
    EXPECT_EQ(memory.size(), 2);
}

// A disk that refuses every file at its end, as a full one does: no
// fallback file is left behind, the partly written primary file stays, and
// the log says once, over two such visitors, that the voice was not kept.
TEST_F(VoiceMemoryTest, AFullDiskLeavesNoFallbackFileAndIsToldOnce)
{
    // Without a file name the fault applies to every close, so each candidate can be opened and
    // written and fails only at its end.
    platform::faults::Scoped refused("mmio.Close");
    AppendBlocks(2);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(PlayVoiceMemory(memory, segment, player));
    EXPECT_FALSE(PlayVoiceMemory(memory, segment, player));
    const std::string log = testing::internal::GetCapturedStderr();
    for (const auto& entry : std::filesystem::directory_iterator(privateFolder))
        ADD_FAILURE() << "left behind: " << entry.path();
    EXPECT_TRUE(std::filesystem::exists("data/memory.wav"));
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(segment->segment, nullptr);
    EXPECT_EQ(memory.size(), 2);
    EXPECT_NE(log.find("the voice memory could not be kept"), std::string::npos) << log;
    // Counting line ends over both plays also rules out any other message, such as one for each
    // name tried.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

TEST_F(VoiceMemoryTest, AllNamesFailingWithNoOlderFileKeepsTheBlocks)
{
    // Here every open is refused by one fault, and no file from earlier lies under the names.
    platform::faults::Scoped refused("mmio.Open");
    AppendBlocks(2);
    EXPECT_FALSE(PlayVoiceMemory(memory, segment, player));
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(segment->segment, nullptr);
    EXPECT_EQ(memory.size(), 2);
}
