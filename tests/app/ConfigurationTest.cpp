/*
 * Writes small settings files into the scratch directory, reads them back through
 * ReadPeerConfiguration and compares the address and port. Each read starts from
 * DefaultPeerConfiguration, so an expected "test" or 1000 means that the reader left that field
 * alone. Between them the cases fix how markers are matched, how numbers are parsed and how long
 * lines are cut.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/Configuration.h"
#include "platform/files.h"
#include "tests/support/HeadlessRuntime.h"

namespace {

class ConfigurationTest : public testsupport::HeadlessRuntime {
protected:
    // Writes with a forward slash and opens with a backslash, so the path conversion of OpenFile
    // is used too. The check on the file is an EXPECT because ASSERT cannot be used in a function
    // that returns a value; if opening fails, the defaults come back.
    PeerConfiguration Read(const std::string& content)
    {
        WriteFile("data/theStrings.ini", content);
        std::FILE* file = platform::OpenFile("data\\theStrings.ini", "rt");
        EXPECT_NE(file, nullptr);
        PeerConfiguration configuration = DefaultPeerConfiguration();
        if (file) {
            ReadPeerConfiguration(file, configuration);
            std::fclose(file);
        }
        return configuration;
    }
};

struct Case {
    const char* name;
    std::string content;
    std::string address;
    int port;
};

} // namespace

TEST_F(ConfigurationTest, MarkersDefaultsAndAtoiSemantics)
{
    // A marker makes the next line its value, whatever that line holds. "[Port]" at the very end
    // keeps 1000, but "[Port]\n" is followed by an empty value and gives 0, as does "abc". A
    // marker must match exactly, so other case or a trailing blank makes it an ordinary line.
    const Case cases[] = {
        {"empty file", "", "test", 1000},
        {"address and port", "[IP]\n10.0.0.7\n[Port]\n2000\n", "10.0.0.7", 2000},
        {"only port, no line end", "[Port]", "test", 1000},
        {"port line ends, then the file", "[Port]\n", "test", 0},
        {"port without digits", "[Port]\nabc\n", "test", 0},
        {"port with blanks and tail", "[Port]\n   4711xyz\n", "test", 4711},
        {"value line without line end", "[IP]\nhost.example\n[Port]\n99", "host.example", 99},
        {"marker in other case", "[ip]\n1.2.3.4\n[PORT]\n5\n", "test", 1000},
        {"marker with trailing blank", "[IP] \n1.2.3.4\n[Port]\t\n5\n", "test", 1000},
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

TEST_F(ConfigurationTest, CrLfReadsExactlyLikeLf)
{
    // Since a marker with anything after it does not match, the carriage return must be gone
    // before lines are compared.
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
    EXPECT_EQ(std::string(configuration.address), std::string(255, 'a'));
    EXPECT_EQ(configuration.port, 1234);

    // This marker line has 304 characters; cut to 255 it is still "[IP]" with 251 blanks, which is
    // no marker, so the address keeps its default.
    const PeerConfiguration longMarker = Read("[IP]" + std::string(300, ' ') + "\n9.9.9.9\n");
    EXPECT_EQ(std::string(longMarker.address), "test");
}
