#include <gtest/gtest.h>

#include "tools/imageserver/ServerLog.h"

TEST(ServerLogTest, NamesArePrintedWithControlsBackslashesAndInvalidBytesEscaped)
{
    const std::pair<std::string, std::string> cases[] = {
        {"plain name.png", "plain name.png"},
        {"two\nlines.png", "two\\nlines.png"},
        {"tab\there.png", "tab\\there.png"},
        {"clear\x1b[2J.png", "clear\\x1b[2J.png"},
        {"bell\a\x7f.png", "bell\\x07\\x7f.png"},
        {"back\\slash.png", "back\\\\slash.png"},
        // UTF-8 stays as it is, whatever the script.
        {"caf\xc3\xa9 \xe6\x9d\xb1 \xf0\x9f\x8c\xb3.png", "caf\xc3\xa9 \xe6\x9d\xb1 \xf0\x9f\x8c\xb3.png"},
        // A lone lead byte, a stray continuation, an overlong slash, a surrogate.
        {"\xc3.png", "\\xc3.png"},
        {"\x80.png", "\\x80.png"},
        {"\xc0\xaf.png", "\\xc0\\xaf.png"},
        {"\xed\xa0\x80.png", "\\xed\\xa0\\x80.png"},
        // The control sequence introducer of the C1 controls.
        {"\xc2\x9b""2J.png", "\\xc2\\x9b2J.png"},
        {"cut \xe6\x9d", "cut \\xe6\\x9d"},
    };
    for (const auto& [name, printed] : cases)
        EXPECT_EQ(imageserver::Printable(name), printed);
}
