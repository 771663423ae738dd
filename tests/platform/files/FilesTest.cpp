#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/MusicPlayer.h"
#include "audio/SoundSegment.h"
#include "audio/VoiceMemory.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "tests/support/HeadlessRuntime.h"

namespace {

// Adds a private runtime directory to the headless set-up and puts the environment back
// afterwards, so no test sees files left by another.
class FilesTest : public testsupport::HeadlessRuntime {
protected:
    void SetUp() override
    {
        HeadlessRuntime::SetUp();
        // Drive-root names land in the runtime directory: give each test its own.
        privateDir = ScratchDirectory() + "/runtime";
        std::filesystem::create_directory(privateDir);
        // Sets the mode outright, since create_directory leaves it to the umask and a directory
        // that others can read is passed over.
        chmod(privateDir.c_str(), 0700);
        const char* previous = std::getenv("XDG_RUNTIME_DIR");
        // Copied at once, because the setenv below may invalidate the pointer getenv returned.
        // hadRuntime separately records whether the variable existed, so that unset and empty are
        // not confused.
        previousRuntime = previous ? previous : "";
        hadRuntime = previous != nullptr;
        setenv("XDG_RUNTIME_DIR", privateDir.c_str(), 1);
    }
    void TearDown() override
    {
        if (hadRuntime)
            setenv("XDG_RUNTIME_DIR", previousRuntime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        HeadlessRuntime::TearDown();
    }

    std::string ReadAll(const char* name, const char* mode)
    {
        std::FILE* file = platform::OpenFile(name, mode);
        if (!file)
            return "<none>";
        std::string text;
        // An int, so that EOF stays distinct from a byte of 0xFF.
        int c;
        while ((c = std::fgetc(file)) != EOF)
            text += static_cast<char>(c);
        std::fclose(file);
        return text;
    }

    std::string privateDir;
    std::string previousRuntime;
    bool hadRuntime = false;
};

} // namespace

TEST_F(FilesTest, BackslashesBecomeSlashes)
{
    WriteFile("data/title.txt", "hello");
    EXPECT_EQ(platform::MapSystemPath("data\\title.txt"), "data/title.txt");
    EXPECT_EQ(ReadAll("data\\title.txt", "rb"), "hello");
}

TEST_F(FilesTest, TextModeDropsTheCrOfCrLfOnly)
{
    WriteFile("data/lines.txt", "a\r\nb\rc\n\r\n");
    // Only a CR directly before LF goes; the one between b and c stays.
    EXPECT_EQ(ReadAll("data\\lines.txt", "rt"), "a\nb\rc\n\n");
    EXPECT_EQ(ReadAll("data\\lines.txt", "rb"), "a\r\nb\rc\n\r\n");
}

TEST_F(FilesTest, AMissingExactNameFallsBackToTheOneCaseVariant)
{
    WriteFile("data/copyright.png", "x");
    EXPECT_EQ(ReadAll("data\\CopyRight.png", "rb"), "x");
    // The folder's name is matched without regard to case too, not just the file's.
    EXPECT_EQ(ReadAll("DATA\\COPYRIGHT.PNG", "rb"), "x");
    EXPECT_EQ(ReadAll("data\\nothing.png", "rb"), "<none>");
}

TEST_F(FilesTest, TwoCaseVariantsAreAmbiguousAndNotGuessed)
{
    WriteFile("data/Logo.bmp", "1");
    WriteFile("data/LOGO.bmp", "2");
    EXPECT_EQ(ReadAll("data\\logo.bmp", "rb"), "<none>");
    // An exact match wins before any variant is considered, so the second file does no harm here.
    EXPECT_EQ(ReadAll("data\\Logo.bmp", "rb"), "1");
}

TEST_F(FilesTest, DriveRootNamesLiveInThePrivateDirectory)
{
    std::FILE* file = platform::OpenFile("c:\\memory0.wav", "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("riff", file);
    std::fclose(file);
    EXPECT_TRUE(std::filesystem::exists(privateDir + "/memory0.wav"));
    EXPECT_EQ(platform::MapSystemPath("C:\\memory0.wav"), privateDir + "/memory0.wav");
    EXPECT_EQ(ReadAll("c:\\memory0.wav", "rb"), "riff");
}

TEST_F(FilesTest, DriveRootNamesAreNeverOpenedThroughASymbolicLink)
{
    WriteFile("victim.txt", "keep");
    const std::string victim = ScratchDirectory() + "/victim.txt";
    ASSERT_EQ(symlink(victim.c_str(), (privateDir + "/memory1.wav").c_str()), 0);
    // Opening for writing would empty the link's target if it were followed, so the victim's text
    // is checked as well.
    EXPECT_EQ(platform::OpenFile("c:\\memory1.wav", "wb"), nullptr);
    EXPECT_EQ(ReadAll("victim.txt", "rb"), "keep");
}

TEST_F(FilesTest, DriveRootNamesCannotLeaveThePrivateDirectory)
{
    // A step upwards, a subfolder, no name at all, and a bare "..": only a plain file name may
    // follow the root.
    for (const char* name : {"c:\\..\\escape.wav", "c:\\sub\\file.wav", "c:\\", "c:\\.."})
        EXPECT_EQ(platform::OpenFile(name, "wb"), nullptr) << name;
}

TEST_F(FilesTest, APrivateDirectoryOthersCanReadIsNotUsed)
{
    chmod(privateDir.c_str(), 0755);
    const std::string chosen = platform::PrivateDirectory();
    EXPECT_NE(chosen, privateDir);
    struct stat info {};
    // lstat does not follow links, so a symbolic link in place of the directory would fail the
    // mode check.
    ASSERT_EQ(lstat(chosen.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(FilesTest, FaultSwitchFailsOneNameOrAll)
{
    WriteFile("data/a.txt", "a");
    WriteFile("data/b.txt", "b");
    {
        // The switch takes the name as the program spells it, with the backslash. Without a name
        // it fails every open, as below.
        platform::faults::Scoped fault("files.Open:data\\a.txt");
        EXPECT_EQ(ReadAll("data\\a.txt", "rb"), "<none>");
        EXPECT_EQ(ReadAll("data\\b.txt", "rb"), "b");
    }
    {
        platform::faults::Scoped fault("files.Open");
        EXPECT_EQ(ReadAll("data\\b.txt", "rb"), "<none>");
    }
    // Both switches ended with their blocks, so the file opens again.
    EXPECT_EQ(ReadAll("data\\a.txt", "rb"), "a");
}

// Run from a folder without data/, as an installed program is.
TEST_F(FilesTest, InstalledTheVoiceMemoryIsWrittenToAPrivateStateFolderAndReadBack)
{
    const std::string state = ScratchDirectory() + "/state/quorin";
    std::FILE* file = platform::OpenFile("data\\memory.wav", "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("voice", file);
    std::fclose(file);
    // Writing must not create data/, as that would turn an installed run into one from a checkout.
    EXPECT_FALSE(std::filesystem::exists("data"));
    struct stat info {};
    ASSERT_EQ(stat(state.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(ReadAll((state + "/memory.wav").c_str(), "rb"), "voice");
    EXPECT_EQ(ReadAll("data\\memory.wav", "rb"), "voice");
}

// The voice memory is written through mmio and read back by the music
// loader, both by the system's name.
TEST_F(FilesTest, InstalledTheMusicLoaderFindsTheVoiceMemoryItWrote)
{
    MusicPlayer player;
    ASSERT_TRUE(player.Init(nullptr));
    VoiceMemory memory;
    // kBlockBytes counts bytes and a sample has two, hence the division.
    const std::vector<std::int16_t> block(VoiceMemory::kBlockBytes / 2, 1000);
    ASSERT_TRUE(memory.AppendBlock(block.data()));
    std::unique_ptr<SoundSegment> segment;
    ASSERT_TRUE(PlayVoiceMemory(memory, segment, player));
    ASSERT_NE(segment, nullptr);
    EXPECT_NE(segment->segment, nullptr);
    EXPECT_TRUE(std::filesystem::exists(ScratchDirectory() + "/state/quorin/memory.wav"));
    EXPECT_FALSE(std::filesystem::exists("data"));
    // The segment is let go while the player that loaded it is still alive.
    segment.reset();
    player.Release();
}

TEST_F(FilesTest, InstalledTheUsersSettingsComeBeforeTheStateFolder)
{
    WriteFile("config/quorin/theStrings.ini", "settings");
    WriteFile("state/quorin/theStrings.ini", "older");
    WriteFile("state/quorin/Ground.bmp", "own ground");
    // Both folders hold the file, and the settings folder is searched first.
    EXPECT_EQ(ReadAll("data\\theStrings.ini", "rt"), "settings");
    // The stored name is Ground.bmp, so the fallback to a case variant works in the per-user
    // folders too.
    EXPECT_EQ(ReadAll("data\\ground.bmp", "rb"), "own ground");
    EXPECT_EQ(ReadAll("data\\title.png", "rb"), "<none>");
    EXPECT_EQ(platform::MapSystemPath("data\\title.png").substr(0, 1), "/") << "named by its installed path";
}

TEST_F(FilesTest, WithADataFolderThePerUserFoldersAreNeverUsed)
{
    WriteFile("config/quorin/theStrings.ini", "settings");
    // An unrelated file is enough: what counts is that data/ exists, not that it holds the name
    // asked for.
    WriteFile("data/other.txt", "");
    EXPECT_EQ(ReadAll("data\\theStrings.ini", "rt"), "<none>");
    std::FILE* file = platform::OpenFile("data\\memory.wav", "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_TRUE(std::filesystem::exists("data/memory.wav"));
    EXPECT_FALSE(std::filesystem::exists(ScratchDirectory() + "/state"));
}

// Messages name the file that was read, or every folder it was looked for in.
TEST_F(FilesTest, AMessageNamesTheRealPathOrTheFoldersSearched)
{
    const std::string config = ScratchDirectory() + "/config/quorin";
    const std::string state = ScratchDirectory() + "/state/quorin";
    WriteFile("config/quorin/title.png", "damaged");
    EXPECT_EQ(platform::DescribeReadPath("data\\title.png"), config + "/title.png");
    const std::vector<std::string> folders = platform::ReadFolders();
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0], config);
    EXPECT_EQ(folders[1], state);
    // Nothing has this name, so the message lists all three folders in the order they are
    // searched.
    EXPECT_EQ(platform::DescribeReadPath("data\\light1.bmp"),
              "light1.bmp (in none of " + config + ", " + state + " and " + folders[2] + ")");

    // Creates data/ in the middle of the test. From here the search has one folder, and the copy
    // in the settings folder no longer counts.
    WriteFile("data/title.png", "in a checkout");
    EXPECT_EQ(platform::ReadFolders(), std::vector<std::string>{"data"});
    EXPECT_EQ(platform::DescribeReadPath("data\\title.png"), "data/title.png");
    EXPECT_EQ(platform::DescribeReadPath("data\\light1.bmp"), "data/light1.bmp (missing)");
}

// Removing a name removes what the program wrote under it, never a file it
// only reads (the user's settings folder, the installed assets).
TEST_F(FilesTest, RemovingANameRemovesOnlyWhatWasWritten)
{
    // The same name exists in both folders. Reading would prefer this copy, but removal has to
    // take the one in the state folder.
    WriteFile("config/quorin/memory.wav", "the user's own");
    WriteFile("state/quorin/memory.wav", "a visitor");
    std::FILE* fallback = platform::OpenFile("c:\\memory3.wav", "wb");
    ASSERT_NE(fallback, nullptr);
    std::fclose(fallback);
    EXPECT_TRUE(platform::RemoveFile("data\\memory.wav"));
    EXPECT_TRUE(platform::RemoveFile("c:\\memory3.wav"));
    EXPECT_FALSE(platform::RemoveFile("c:\\memory4.wav"));
    // errno is checked straight after the failed call, before another call can overwrite it.
    EXPECT_EQ(errno, ENOENT) << "a name never written is not there to remove";
    EXPECT_FALSE(std::filesystem::exists(ScratchDirectory() + "/state/quorin/memory.wav"));
    EXPECT_FALSE(std::filesystem::exists(privateDir + "/memory3.wav"));
    EXPECT_TRUE(std::filesystem::exists(ScratchDirectory() + "/config/quorin/memory.wav"));
}
