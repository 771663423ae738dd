#include "tests/support/LogLines.h"

#include <regex>
#include <sstream>

namespace testsupport {
namespace {

const std::regex& Stamp()
{
    static const std::regex stamp("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} ");
    return stamp;
}

} // namespace

std::string WithoutTimeStamps(const std::string& text)
{
    std::istringstream lines(text);
    std::string result;
    for (std::string line; std::getline(lines, line);)
        result += std::regex_replace(line, Stamp(), "", std::regex_constants::format_first_only) + "\n";
    return result;
}

bool EveryLineStamped(const std::string& text)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (!std::regex_search(line, Stamp()))
            return false;
    return true;
}

} // namespace testsupport
