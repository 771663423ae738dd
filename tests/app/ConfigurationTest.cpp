/*
 * Checks how the peer settings file is opened, read and commented on: which address and port
 * result from a given text, which notes a reader gets about odd lines, and what is refused when
 * something other than a plain file stands in its place. Reading starts from the default
 * configuration and replaces only what the file gives, so each result mixes values found with
 * defaults. The fixture writes the text to the real path and reads it back through the platform's
 * file layer.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/Configuration.h"
#include "platform/files.h"
#include "tests/support/HeadlessRuntime.h"

namespace {

class ConfigurationTest : public testsupport::HeadlessRuntime {
protected:
    // Without a list for the notes the reading is the same and the notes are simply not collected.
    PeerConfiguration Read(const std::string& content, std::vector<ConfigurationNote>* notes = nullptr)
    {
        WriteFile("data/theStrings.ini", content);
        std::FILE* file = platform::OpenFile("data\\theStrings.ini", "rt");
        // An ASSERT cannot stand here, because it returns without a value and this function has
        // one to return; the test below on the file keeps a failed open from going further.
        EXPECT_NE(file, nullptr);
        PeerConfiguration configuration = DefaultPeerConfiguration();
        if (file) {
            ReadPeerConfiguration(file, configuration, notes);
            std::fclose(file);
        }
        return configuration;
    }

    // The notes on `content`, each as DescribeNote words it, one a line.
    std::string NotesOn(const std::string& content)
    {
        std::vector<ConfigurationNote> notes;
        Read(content, &notes);
        std::string said;
        for (const ConfigurationNote& note : notes)
            said += std::string(note.warning ? "warning " : "default ") + DescribeNote("s.ini", note) + "\n";
        return said;
    }
};

// One settings text with the address and port it must lead to; "test" and 1000 are the defaults,
// and stand for a value the file did not give.
struct Case {
    const char* name;
    std::string content;
    std::string address;
    int port;
};

} // namespace

TEST_F(ConfigurationTest, MarkersDefaultsAndAtoiSemantics)
{
    // A marker needs its line end, and the line after it is the value whatever it says. So
    // "[Port]" alone leaves 1000, while "[Port]" with a line end and nothing after it gives 0. The
    // port is read as atoi does it: blanks are skipped and "4711xyz" stops at the x. In the last
    // case "[Port]" is taken as the address, so the 7 after it belongs to no marker and the port
    // stays 1000.
    const Case cases[] = {
        {"empty file", "", "test", 1000},
        {"address and port", "[IP]\n10.0.0.7\n[Port]\n2000\n", "10.0.0.7", 2000},
        {"only port, no line end", "[Port]", "test", 1000},
        {"port line ends, then the file", "[Port]\n", "test", 0},
        {"port without digits", "[Port]\nabc\n", "test", 0},
        {"port with blanks and tail", "[Port]\n   4711xyz\n", "test", 4711},
        {"value line without line end", "[IP]\nhost.example\n[Port]\n99", "host.example", 99},
        {"marker in other case", "[ip]\n1.2.3.4\n[PORT]\n5\n", "test", 1000},
        {"marker with trailing blanks", "[IP] \n1.2.3.4\n[Port]\t\n5\n", "1.2.3.4", 5},
        {"byte-order mark before the first marker", "\xEF\xBB\xBF[IP]\r\n5.6.7.8\r\n", "5.6.7.8", 1000},
        {"a value keeps its blanks", "[IP]\n1.2.3.4 \n", "1.2.3.4 ", 1000},
        {"repeated markers: the later wins", "[IP]\n1.1.1.1\n[IP]\n2.2.2.2\n[Port]\n1\n[Port]\n2\n", "2.2.2.2", 2},
        {"other lines ignored", "# peer\n[IP]\n3.3.3.3\nnoise\n", "3.3.3.3", 1000},
        {"marker as a value line is a value", "[IP]\n[Port]\n7\n", "[Port]", 1000},
    };
    for (const Case& c : cases) {
        const PeerConfiguration configuration = Read(c.content);
        EXPECT_EQ(std::string(configuration.address), c.address) << c.name;
        EXPECT_EQ(configuration.port, c.port) << c.name;
    }
}

// A carriage return left at the end of the address would make it a different host name, so it has
// to go with the line end.
TEST_F(ConfigurationTest, CrLfReadsExactlyLikeLf)
{
    const PeerConfiguration lf = Read("[IP]\n192.168.1.20\n[Port]\n3000\n");
    const PeerConfiguration crlf = Read("[IP]\r\n192.168.1.20\r\n[Port]\r\n3000\r\n");
    EXPECT_EQ(std::string(crlf.address), std::string(lf.address));
    EXPECT_EQ(crlf.port, lf.port);
    EXPECT_EQ(std::string(crlf.address), "192.168.1.20");
}

// Lines are cut at 255 characters and the rest of the line is dropped, so a
// long line neither overflows nor spills into the next line.
TEST_F(ConfigurationTest, LongLinesAreCutAt255Characters)
{
    const std::string longAddress(400, 'a');
    const PeerConfiguration configuration = Read("[IP]\n" + longAddress + "\n[Port]\n1234\n");
    // Of the 400 characters 255 are kept and 145 dropped; the marker on the next line is still
    // recognised, which gives the port.
    EXPECT_EQ(std::string(configuration.address), std::string(255, 'a'));
    EXPECT_EQ(configuration.port, 1234);

    // This marker line has 304 characters and is cut as well, but what is lost is only blanks.
    const PeerConfiguration longMarker = Read("[IP]" + std::string(300, ' ') + "\n9.9.9.9\n");
    EXPECT_EQ(std::string(longMarker.address), "9.9.9.9") << "a marker with blanks after it, cut or not";
}

// Each odd line gets one note naming its line and what was made of it; a
// value the file does not give gets one note of the default; a plain file
// gets none.
TEST_F(ConfigurationTest, OddLinesAndDefaultsAreNoted)
{
    // The notes are compared whole, so their order, line numbers and wording all count. Ports are
    // used in 16 bits: 75036 - 65536 is 9500, and the note tells both numbers.
    const struct {
        std::string content;
        std::string notes;
    } cases[] = {
        {"[IP]\n10.0.0.7\n[Port]\n2000\n", ""},
        {"", "default s.ini: no [IP] line: the image server is looked up as \"test\"\n"
             "default s.ini: no [Port] line: port 1000 is used\n"},
        {"[IP]\n1.2.3.4\n[Port]\n10x00\n", "warning s.ini line 4: port \"10x00\" read as 10\n"},
        {"[IP]\n1.2.3.4\n[Port]\n75036\n",
         "warning s.ini line 4: port \"75036\" read as 75036, which the link uses as 9500\n"},
        {"\xEF\xBB\xBF[IP] \n1.2.3.4\n[Port]\n9\n", "warning s.ini line 1: \"\\xEF\\xBB\\xBF[IP] \" read as [IP]\n"},
        {"[ip]\n1.2.3.4\n[Port]\n9\n", "warning s.ini line 1: \"[ip]\" is not a marker (they are \"[IP]\" and "
                                       "\"[Port]\", letter case counts), ignored\n"
                                       "default s.ini: no [IP] line: the image server is looked up as \"test\"\n"},
        {"[IP]\n1.2.3.4\n[Port]", "warning s.ini line 3: \"[Port]\" has no line end, so it is not read\n"
                                  "default s.ini: no [Port] line: port 1000 is used\n"},
        {"[IP]\n1.2.3.4\n[Port]\n", "warning s.ini line 3: nothing follows \"[Port]\": the port is read as 0\n"},
        {"[IP]\n\n[Port]\n9\n", "warning s.ini line 2: the address line is empty\n"},
        {"[IP]\n1.2.3.4 \n[Port]\n9\n",
         "warning s.ini line 2: address \"1.2.3.4 \" has blanks or control characters, used as it stands\n"},
        {"[IP]\n" + std::string(300, 'a') + "\n[Port]\n9\n",
         "warning s.ini line 2: longer than 255 characters; the rest is dropped\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NotesOn(c.content), c.notes) << c.content;
}

// What may stand where the settings file should: only a regular file is
// read, and only its first part. A FIFO with no writer, a folder and an
// endless device are refused at once, each with one line, and the program
// goes on as without the file; a file longer than any settings is read up
// to the limit, and that is told once.
TEST_F(ConfigurationTest, OnlyARegularFileIsReadAndOnlyItsFirstPart)
{
    // The filler alone uses up the limit, so the marker and its address lie past the part that is
    // read and the default must remain.
    const std::string beyond = std::string(kMostSettingsBytes, '#') + "\n[IP]\n1.2.3.4\n";
    // One thing to put at the settings path: how to make it, whether opening it must succeed, and
    // the text the log must contain, null when nothing may be logged.
    struct StandIn {
        const char* what;
        std::function<void()> make;
        bool opened;
        const char* line;
    };
    const StandIn standIns[] = {
        {"a FIFO", [] { ASSERT_EQ(mkfifo("data/theStrings.ini", 0600), 0); }, false, "is not a regular file"},
        {"a folder", [] { std::filesystem::create_directory("data/theStrings.ini"); }, false, "is not a regular file"},
        {"a link to an endless device", [] { ASSERT_EQ(symlink("/dev/zero", "data/theStrings.ini"), 0); }, false,
         "is not a regular file"},
        {"a long file", [&] { WriteFile("data/theStrings.ini", beyond); }, true, "is longer than 65536 bytes"},
        {"a settings file", [this] { WriteFile("data/theStrings.ini", "[IP]\n1.2.3.4\n"); }, true, nullptr},
    };
    // The FIFO, the folder and the link are made directly, so the folder they go into has to exist
    // first.
    std::filesystem::create_directory("data");
    for (const StandIn& standIn : standIns) {
        // Clears what the case before left, of whatever kind; a link is removed itself and its
        // target is not touched.
        std::filesystem::remove_all("data/theStrings.ini");
        standIn.make();
        testing::internal::CaptureStderr();
        // An ordinary open of a FIFO for reading waits until somebody writes, so one that is not
        // refused at once would hang the test here.
        std::FILE* file = OpenPeerConfiguration();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(file != nullptr, standIn.opened) << standIn.what;
        if (file) {
            PeerConfiguration configuration = DefaultPeerConfiguration();
            ReadPeerConfiguration(file, configuration);
            std::fclose(file);
            // The long file is opened and read, but its address is out of reach, so of the two
            // files that open only the plain one gives 1.2.3.4.
            EXPECT_EQ(std::string(configuration.address), standIn.line ? "test" : "1.2.3.4") << standIn.what;
        }
        // Line ends are counted to show that the reason is logged once and nothing else with it.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), standIn.line ? 1 : 0) << standIn.what << ": " << log;
        if (standIn.line) {
            EXPECT_NE(log.find(std::string("data/theStrings.ini ") + standIn.line), std::string::npos)
                << standIn.what << ": " << log;
        }
    }
}
