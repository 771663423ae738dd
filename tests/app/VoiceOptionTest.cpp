/*
 * Checks that parsing the command line already examines the file given to --voice: a missing file
 * or one that is no sound gives the Error action with its path in the message, and a 16-bit WAV
 * gives Run.
 */
#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/HeadlessRuntime.h"

using VoiceOptionTest = testsupport::HeadlessRuntime;

TEST_F(VoiceOptionTest, AVoiceFileThatCannotBeReadIsACommandLineErrorNamingIt)
{
    WriteFile("noise.wav", "not a sound");
    for (const std::string name : {"noise.wav", "missing.wav"}) {
        // argv only borrows the characters of path, so the string must outlive the call to
        // ParseCommandLine.
        const std::string path = ScratchDirectory() + "/" + name;
        const char* argv[] = {"quorin", "--headless", "--voice", path.c_str()};
        const CommandLine line = ParseCommandLine(4, argv);
        EXPECT_EQ(line.action, CommandLine::Action::Error) << name;
        EXPECT_NE(line.error.find(path), std::string::npos) << line.error;
    }
    WriteFile("voice.wav", audiotest::PcmWav(22050, 2, 16, std::vector<std::int16_t>(200, 0)));
    const std::string good = ScratchDirectory() + "/voice.wav";
    const char* argv[] = {"quorin", "--headless", "--voice", good.c_str()};
    EXPECT_EQ(ParseCommandLine(4, argv).action, CommandLine::Action::Run);
}
