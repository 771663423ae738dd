// Numbers as text for JSON and metrics: the shortest digits that read back as
// the same double, in plain notation for everything the pages count and time
// (1700000000123 rather than 1.700000000123e+12).
#pragma once

#include <charconv>
#include <cmath>
#include <string>

namespace platform::http {

inline void AppendNumber(std::string* out, double value)
{
    char number[64];
    const auto format = std::fabs(value) < 1e15 ? std::chars_format::fixed : std::chars_format::general;
    const auto written = std::to_chars(number, number + sizeof number, value, format);
    out->append(number, written.ptr);
}

} // namespace platform::http
