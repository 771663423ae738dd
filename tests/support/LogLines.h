// Reading what the programs wrote to their log in tests.
#pragma once

#include <string>

namespace testsupport {

// `text` with the time stamp taken off the front of every line that has one
// ("YYYY-MM-DD HH:MM:SS.mmm "), so that lines compare exactly.
std::string WithoutTimeStamps(const std::string& text);

// True when every line of `text` begins with a time stamp.
bool EveryLineStamped(const std::string& text);

} // namespace testsupport
