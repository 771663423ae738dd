/*
 * Recognises time stamps by comparing a line's start with a fixed shape, and builds both the
 * stripping and the checking of log text on that test. Only the shape counts, so a month of 99
 * passes too.
 */
#include "tests/support/LogLines.h"

#include <cctype>
#include <sstream>

namespace testsupport {
namespace {

// "YYYY-MM-DD HH:MM:SS.mmm " with a digit wherever the shape has a 0.
constexpr char kStampShape[] = "0000-00-00 00:00:00.000 ";
// Leaves out the terminating null: 24 characters, the final space included.
constexpr std::size_t kStampLength = sizeof kStampShape - 1;

bool StartsWithStamp(const std::string& line)
{
    if (line.size() < kStampLength)
        return false;
    for (std::size_t i = 0; i < kStampLength; ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
        if (kStampShape[i] == '0' ? !digit : line[i] != kStampShape[i])
            return false;
    }
    return true;
}

} // namespace

std::string WithoutTimeStamps(const std::string& text)
{
    std::istringstream lines(text);
    std::string result;
    // Each line is given a newline, even a last one that had none.
    for (std::string line; std::getline(lines, line);)
        result += (StartsWithStamp(line) ? line.substr(kStampLength) : line) + "\n";
    return result;
}

bool EveryLineStamped(const std::string& text)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (!StartsWithStamp(line))
            return false;
    // Empty text has no lines and so yields true.
    return true;
}

} // namespace testsupport
