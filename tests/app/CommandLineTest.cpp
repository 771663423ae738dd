/*
 * Feeds argument lists to the parser and checks the action it chooses, the options it fills in
 * and, for a bad line, that the error names the culprit. Nothing is started: the result is a plain
 * value, so each case stands alone. The last test is the exception, as it changes the processors
 * its own thread may use and has to put them back.
 */
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace {

// This has to be an existing file, because the parser refuses a voice file it cannot find.
const char* const kVoice = QUORIN_SOURCE_DIR "/examples/voice.wav";

// Puts the program's name in front, where argv[0] belongs, so that a test lists only the options.
// The vector is taken by value, and the insertion leaves the caller's list as it was.
CommandLine Parse(std::vector<const char*> arguments)
{
    arguments.insert(arguments.begin(), "quorin");
    return ParseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

} // namespace

TEST(CommandLine, NoOptionIsTheInstallationItself)
{
    const CommandLine line = Parse({});
    EXPECT_EQ(line.action, CommandLine::Action::Run);
    EXPECT_FALSE(line.options.windowed);
    EXPECT_FALSE(line.options.headless);
    EXPECT_EQ(line.options.frames, -1);
    EXPECT_EQ(line.options.escapeAt, -1);
    EXPECT_DOUBLE_EQ(line.options.voiceStart, 3.0);
    // The default depends on the machine, so only its range can be checked here; the last test
    // pins the exact number.
    EXPECT_GE(line.options.threads, 1);
    EXPECT_LE(line.options.threads, 8);
}

TEST(CommandLine, OptionsAndTheirArguments)
{
    // Every option here takes at most one argument except --trace-frame, which takes two: the
    // frame, 7, and the file, t.txt.
    const CommandLine line = Parse({"--headless", "--realtime", "--windowed", "--frames", "120", "--escape-at", "60",
                                    "--voice", kVoice, "--voice-start", "1.5", "--voice-repeat", "20", "--dump", "d",
                                    "--audio-out", "a.wav", "--threads", "3", "--sheet", "s.png", "--trace-frame", "7",
                                    "t.txt"});
    ASSERT_EQ(line.action, CommandLine::Action::Run) << line.error;
    EXPECT_TRUE(line.options.headless);
    EXPECT_TRUE(line.options.realtime);
    EXPECT_TRUE(line.options.windowed);
    EXPECT_EQ(line.options.frames, 120);
    EXPECT_EQ(line.options.escapeAt, 60);
    EXPECT_EQ(line.options.voiceFile, kVoice);
    EXPECT_DOUBLE_EQ(line.options.voiceStart, 1.5);
    EXPECT_DOUBLE_EQ(line.options.voiceRepeat, 20.0);
    EXPECT_EQ(line.options.dumpDir, "d");
    EXPECT_EQ(line.options.audioOut, "a.wav");
    EXPECT_EQ(line.options.threads, 3);
    EXPECT_EQ(line.options.sheetFile, "s.png");
    EXPECT_EQ(line.options.traceFrame, 7);
    EXPECT_EQ(line.options.traceFile, "t.txt");
}

TEST(CommandLine, BadCommandLinesAreErrorsNamingTheProblem)
{
    // Each case pairs a command line with a piece of text its error must contain. They cover an
    // unknown option, a missing argument, text that is no number, values out of range, an option
    // that needs another one (--realtime without --headless), a missing file, and addresses or
    // hours that cannot be read. For a list of hours the error quotes the bad part alone.
    const struct {
        std::vector<const char*> arguments;
        const char* mentions;
    } cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--frames"}, "--frames"},
        {{"--frames", "ten"}, "ten"},
        {{"--frames", "-1"}, "-1"},
        {{"--threads", "0"}, "--threads"},
        {{"--voice-start", "-2"}, "--voice-start"},
        {{"--trace-frame", "3"}, "--trace-frame"},
        {{"--realtime"}, "--headless"},
        {{"--voice", "no-such-voice.wav"}, "no-such-voice.wav"},
        {{"--status", "example.org:8080"}, "example.org:8080"},
        {{"--status", "0"}, "--status"},
        {{"--hours", "mon-fri 10:00-18:00, sat 25:00-26:00"}, "bad --hours: \"25:00-26:00\""},
        {{"--hours", ""}, "--hours"},
    };
    for (const auto& c : cases) {
        const CommandLine line = Parse(c.arguments);
        EXPECT_EQ(line.action, CommandLine::Action::Error) << c.mentions;
        EXPECT_NE(line.error.find(c.mentions), std::string::npos) << line.error;
    }
}

TEST(CommandLine, TheStatusPageTakesAPortOrANumericAddressWithOne)
{
    EXPECT_EQ(Parse({}).options.status, "") << "no status page unless asked for";
    for (const char* where : {"9420", "0.0.0.0:9420", "[::]:9420"}) {
        const CommandLine line = Parse({"--status", where});
        ASSERT_EQ(line.action, CommandLine::Action::Run) << line.error;
        // The text is kept as typed, so a bare port does not turn into an address here.
        EXPECT_EQ(line.options.status, where);
    }
}

TEST(CommandLine, HelpAndVersion)
{
    EXPECT_EQ(Parse({"--help"}).action, CommandLine::Action::ShowHelp);
    // An option in front does not hide the action that follows it.
    EXPECT_EQ(Parse({"--frames", "3", "--version"}).action, CommandLine::Action::ShowVersion);
}

// The usage names every option the parser takes, and takes every option it names.
TEST(CommandLine, TheUsageNamesEveryOptionAndNoOther)
{
    const std::string usage = UsageText();
    auto isNamePart = [](char c) { return c == '-' || (c >= 'a' && c <= 'z'); };
    std::vector<std::string> named;
    // Collects the option names from the usage text: from each "--" the name runs on over small
    // letters and dashes, so "--voice-start" is taken whole and a blank or a bracket ends it.
    for (std::size_t at = usage.find("--"); at != std::string::npos; at = usage.find("--", at)) {
        std::size_t end = at + 2;
        while (end < usage.size() && isNamePart(usage[end]))
            ++end;
        // Two dashes inside a longer word do not begin an option, and two dashes with nothing
        // after them name none.
        if ((at == 0 || !isNamePart(usage[at - 1])) && end > at + 2)
            named.push_back(usage.substr(at, end - at));
        // Going on from the end of the name keeps its own dashes from being searched again, and
        // moves at least two characters each time, so the loop ends.
        at = end;
    }
    const std::vector<std::string> taken = OptionNames();
    // Both directions are needed: this loop finds an option nobody documented, the next one a
    // documented option that is not accepted. A name the usage mentions twice does no harm.
    for (const std::string& name : taken)
        EXPECT_NE(std::find(named.begin(), named.end(), name), named.end()) << name << " is missing from the usage";
    for (const std::string& name : named)
        EXPECT_NE(std::find(taken.begin(), taken.end(), name), taken.end())
            << name << " is in the usage but the parser does not take it";
}

TEST(CommandLine, OpeningHoursAreKeptAsGiven)
{
    const char* spec = "mon-fri 10:00-18:00, sat,sun 11:00-17:00";
    const CommandLine line = Parse({"--hours", spec});
    ASSERT_EQ(line.action, CommandLine::Action::Run) << line.error;
    EXPECT_EQ(line.options.hours, spec);
    EXPECT_EQ(Parse({}).options.hours, "");
}

TEST(CommandLine, AVideoIsNamedForItsContainerAndSizedInEvenPixels)
{
    const CommandLine line = Parse({"--record", "run.WebM", "--record-size", "320x240"});
    ASSERT_EQ(line.action, CommandLine::Action::Run) << line.error;
    EXPECT_EQ(line.options.recordFile, "run.WebM");
    EXPECT_EQ(line.options.recordWidth, 320);
    EXPECT_EQ(line.options.recordHeight, 240);
    EXPECT_EQ(Parse({"--record", "a.mp4"}).options.recordWidth, 640);
    EXPECT_EQ(Parse({"--record", "a.mkv"}).action, CommandLine::Action::Run);
    // The ending of the file name alone decides, in either letter case. In "out.mp4/run" the .mp4
    // belongs to a folder, and "run.mp4.txt" ends in .txt.
    for (const char* name : {"run.avi", "run", "out.mp4/run", "run.mp4.txt"})
        EXPECT_EQ(Parse({"--record", name}).action, CommandLine::Action::Error) << name;
    // 321 is odd, "640x" has no height and "640*480" has the wrong separator; 8x8 and 7682x4320
    // are even, yet refused for their size.
    for (const char* size : {"321x240", "640x", "8x8", "7682x4320", "640*480"})
        EXPECT_EQ(Parse({"--record", "a.mp4", "--record-size", size}).action, CommandLine::Action::Error) << size;
}

// The checks are actions that take the options choosing what they look at;
// the venue's switches are plain options.
TEST(CommandLine, TheChecksTakeTheOptionsTheyLookAt)
{
    const CommandLine check = Parse({"--check", "--reconnect"});
    EXPECT_EQ(check.action, CommandLine::Action::Check);
    EXPECT_TRUE(check.options.reconnect);
    const CommandLine meter = Parse({"--microphone", "usb", "--mic-check"});
    EXPECT_EQ(meter.action, CommandLine::Action::MicCheck);
    EXPECT_EQ(meter.options.microphone, "usb");
    // An error wins over an action already chosen, so a misspelt option is not passed over in
    // silence.
    EXPECT_EQ(Parse({"--check", "--no-such-option"}).action, CommandLine::Action::Error);
    const CommandLine run = Parse({"--keep-running", "--forget-voices"});
    EXPECT_EQ(run.action, CommandLine::Action::Run);
    EXPECT_TRUE(run.options.keepRunning);
    EXPECT_TRUE(run.options.forgetVoices);
    EXPECT_FALSE(Parse({}).options.keepRunning);
    EXPECT_FALSE(Parse({}).options.forgetVoices);
}

TEST(CommandLine, ListDevicesIsAnActionOfItsOwn)
{
    EXPECT_EQ(Parse({"--list-devices"}).action, CommandLine::Action::ListDevices);
    EXPECT_EQ(Parse({"--windowed", "--list-devices"}).action, CommandLine::Action::ListDevices);
    EXPECT_NE(UsageText().find("--list-devices"), std::string::npos);
}

// A CPU set or a service's affinity leaves fewer processors than the machine
// has; the renderer's threads follow the ones the process may use.
TEST(CommandLine, DefaultThreadsFollowTheProcessorsAllowed)
{
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    const int allowed = CPU_COUNT(&saved);
    // With 4 processors allowed the default is 4 threads, with 16 it is 8.
    EXPECT_EQ(Parse({}).options.threads, std::min(allowed, 8));
    if (allowed >= 2) {
        cpu_set_t two;
        CPU_ZERO(&two);
        // The two are picked from the saved set, since processors 0 and 1 need not be among those
        // allowed, and the kernel refuses a set with none that is.
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
            if (CPU_ISSET(cpu, &saved)) {
                CPU_SET(cpu, &two);
                ++taken;
            }
        ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
        const int threads = Parse({}).options.threads;
        // Restored before the check, so that the tests that follow run on all the processors again
        // whatever the outcome.
        sched_setaffinity(0, sizeof saved, &saved);
        EXPECT_EQ(threads, 2);
    }
}
